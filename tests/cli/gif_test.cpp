// gif against the flash GIF the window's export encodes in-process from the
// same bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cli_runner.h"
#include "fixtures.h"
#include "gif/flash_gif.h"
#include "memory_sink.h"

namespace blokaro::test {
namespace {

// The GIF of a screen file's first 6912 bytes.
Bytes windowGif(const Bytes& content) {
    // content must hold at least 6912 bytes, since copy_n does not check; bytes past the screen
    // are left out.
    ScreenImage screen{};
    std::copy_n(content.begin(), screen.size(), screen.begin());
    Bytes bytes;
    MemorySink sink(bytes);
    EXPECT_TRUE(encodeFlashGif(screen, sink));
    return bytes;
}

TEST(CliGif, ExportsEachInputBesideItStillOrAnimated) {
    ScratchFolder folder;
    const Bytes still = bytesOf(patternScreen());
    const Bytes flashing = bytesOf(flashingScreen());
    writeBytes(folder / "still.scr", still);
    // The upper-case name also checks the output's name: FLASH.SCR must give FLASH.GIF, with the
    // extension in the input's case.
    writeBytes(folder / "FLASH.SCR", flashing);

    const CliRun run = runCli({"gif", folder / "still.scr", folder / "FLASH.SCR"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Bytes stillGif = readBytes(folder / "still.gif");
    const Bytes flashGif = readBytes(folder / "FLASH.GIF");
    EXPECT_EQ(stillGif, windowGif(still));
    EXPECT_EQ(flashGif, windowGif(flashing));
    // The version tells the two kinds apart: a still picture needs nothing beyond GIF87a, while
    // frame delays came with GIF89a.
    EXPECT_EQ(std::string(stillGif.begin(), stillGif.begin() + 6), "GIF87a");
    EXPECT_EQ(std::string(flashGif.begin(), flashGif.begin() + 6), "GIF89a");
}

TEST(CliGif, LooksTheInputUpWithScrAppended) {
    ScratchFolder folder;
    writeBytes(folder / "pic.scr", bytesOf(patternScreen()));
    // No file is called just pic, so the lookup has to go on to pic.scr, and the output is pic.gif
    // beside it.
    const CliRun run = runCli({"gif", "pic"}, inFolder(folder.path().string()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "pic.gif"), windowGif(bytesOf(patternScreen())));
}

// The export reads the first 6912 bytes; the warning names the file the lookup found.
TEST(CliGif, LongFileWarnsOnOneLineAndExportsItsFirstBytes) {
    ScratchFolder folder;
    Bytes content = bytesOf(flashingScreen());
    // resize keeps the screen and appends 88 bytes of 0xAA, which must not show in the GIF.
    content.resize(7000, 0xAA);
    writeBytes(folder / "long.scr", content);
    // Both spellings reach long.scr, so the warning must be the same text. The second pass finds
    // long.gif already there.
    for (const std::string input : {"long.scr", "long"}) {
        const CliRun run = runCli({"gif", input}, inFolder(folder.path().string()));
        EXPECT_EQ(run.exitCode, 0) << input;
        EXPECT_EQ(run.err, "blokaro-cli: warning: long.scr: 7000 bytes, not 6912; only the first 6912 are used\n");
        EXPECT_EQ(readBytes(folder / "long.gif"), windowGif(bytesOf(flashingScreen())));
    }
}

// Like every other command: the name, what failed and the system's reason, on one line.
TEST(CliGif, ReportsEachFailedInputOnOneLineAndGoesOn) {
    ScratchFolder folder;
    // One byte short of a screen; an empty file gets a message of its own instead.
    writeBytes(folder / "short.scr", Bytes(6911, 0));
    writeBytes(folder / "empty.scr", {});
    writeBytes(folder / "good.scr", bytesOf(patternScreen()));
    std::filesystem::create_directory(folder / "dir");
    const std::string missing = folder / "missing.scr";

    // The good file comes last, so its GIF shows that the four failures before it did not end the
    // run.
    const CliRun run =
        runCli({"gif", missing, folder / "dir", folder / "short.scr", folder / "empty.scr", folder / "good.scr"});
    // The code is 1 although good.gif was written: a later success does not hide a failure.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + missing + ": cannot open: No such file or directory\n" +  //
                           "blokaro-cli: " + (folder / "dir") + ": cannot open: Is a directory\n" +
                           "blokaro-cli: " + (folder / "short.scr") + ": not a whole screen: 6911 bytes, not 6912\n" +
                           "blokaro-cli: " + (folder / "empty.scr") + ": empty file\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "good.gif"));
    // The whole listing is compared, so a short.gif, an empty.gif or a leftover temporary file
    // would fail the test.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"dir", "empty.scr", "good.gif", "good.scr", "short.scr"}));
}

TEST(CliGif, AnOutputThatCannotBeWrittenGivesTheSystemsReason) {
    ScratchFolder folder;
    writeBytes(folder / "pic.scr", bytesOf(patternScreen()));
    // A directory in the output's place stops the write even for root, whom permission bits would
    // not stop.
    std::filesystem::create_directory(folder / "pic.gif");
    const CliRun run = runCli({"gif", folder / "pic.scr"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "pic.gif") + ": cannot write: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "pic.gif"));
}

}  // namespace
}  // namespace blokaro::test
