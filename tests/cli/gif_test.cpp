// gif against exportFlashGif run in-process on a copy of the same files.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"
#include "fixtures.h"
#include "gif/flash_gif_export.h"

namespace blokaro::test {
namespace {

class Ignore final : public MessageSink {
public:
    void showError(const std::string&) override {}
};

// The GIF the window's export writes for the same file name and content.
Bytes windowGif(const std::string& name, const Bytes& content, const std::string& written) {
    ScratchFolder folder;
    writeBytes(folder / name, content);
    Ignore messages;
    EXPECT_EQ(exportFlashGif(folder / name, messages), 0) << name;
    return readBytes(folder / written);
}

TEST(CliGif, ExportsEachInputBesideItStillOrAnimated) {
    ScratchFolder folder;
    const Bytes still = bytesOf(patternScreen());
    const Bytes flashing = bytesOf(flashingScreen());
    writeBytes(folder / "still.scr", still);
    writeBytes(folder / "FLASH.SCR", flashing);

    const CliRun run = runCli({"gif", folder / "still.scr", folder / "FLASH.SCR"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Bytes stillGif = readBytes(folder / "still.gif");
    const Bytes flashGif = readBytes(folder / "FLASH.GIF");
    EXPECT_EQ(stillGif, windowGif("still.scr", still, "still.gif"));
    EXPECT_EQ(flashGif, windowGif("FLASH.SCR", flashing, "FLASH.GIF"));
    EXPECT_EQ(std::string(stillGif.begin(), stillGif.begin() + 6), "GIF87a");
    EXPECT_EQ(std::string(flashGif.begin(), flashGif.begin() + 6), "GIF89a");
}

TEST(CliGif, LooksTheInputUpWithScrAppended) {
    ScratchFolder folder;
    writeBytes(folder / "pic.scr", bytesOf(patternScreen()));
    const CliRun run = runCli({"gif", "pic"}, inFolder(folder.path().string()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "pic.gif"), windowGif("pic.scr", bytesOf(patternScreen()), "pic.gif"));
}

// The export reads the first 6912 bytes; the warning names the file the lookup found.
TEST(CliGif, LongFileWarnsOnOneLineAndExportsItsFirstBytes) {
    ScratchFolder folder;
    Bytes content = bytesOf(flashingScreen());
    content.resize(7000, 0xAA);
    writeBytes(folder / "long.scr", content);
    for (const std::string input : {"long.scr", "long"}) {
        const CliRun run = runCli({"gif", input}, inFolder(folder.path().string()));
        EXPECT_EQ(run.exitCode, 0) << input;
        EXPECT_EQ(run.err, "blokaro-cli: warning: long.scr: 7000 bytes, not 6912; only the first 6912 are used\n");
        EXPECT_EQ(readBytes(folder / "long.gif"), windowGif("long.scr", bytesOf(flashingScreen()), "long.gif"));
    }
}

TEST(CliGif, ReportsEachFailedInputOnOneLineAndGoesOn) {
    ScratchFolder folder;
    writeBytes(folder / "short.scr", Bytes(6911, 0));
    writeBytes(folder / "good.scr", bytesOf(patternScreen()));
    const std::string missing = folder / "missing";

    const CliRun run = runCli({"gif", missing, folder / "short.scr", folder / "good.scr"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + missing + ": Cannot find any file named " + missing + ".scr or " + missing +
                           ".SCR so there!\n" + "blokaro-cli: " + (folder / "short.scr") + ": Sorry, " +
                           (folder / "short.scr") + " doesn't look like a SCR file to me!\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "good.gif"));
    EXPECT_FALSE(std::filesystem::exists(folder / "short.gif"));
}

}  // namespace
}  // namespace blokaro::test
