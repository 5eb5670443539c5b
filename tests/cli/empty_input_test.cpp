// A 0-byte input is an error in every command and batch, with nothing
// written; a short file that is not empty keeps its warning.
#include <filesystem>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fixtures.h"

namespace blokaro::test {
namespace {

// Each row is run against the same folder, and the folder must look the same after it. The rows
// cover an empty file both as the main input and as the one given to --colours-from.
TEST(CliEmptyInput, IsAnErrorInEveryCommandAndNothingIsWritten) {
    ScratchFolder folder;
    const std::string empty = folder / "empty.scr";
    // With no extension the kind of data would have to come from the size, and zero bytes must be
    // refused there too.
    const std::string bare = folder / "empty";  // told by nothing but its length
    writeBytes(empty, {});
    writeBytes(bare, {});
    writeBytes(folder / "c.chk", bytesOf(patternChunk()));
    // Used in three ways: as the stem of an output name, as the base name for split, and as the
    // output folder of the batch rows.
    const std::string out = folder / "out";
    const struct {
        std::vector<std::string> arguments;
        std::string named;  // the file the message names
    } cases[] = {
        {{"to-chunk", empty, out + ".chk"}, empty},
        {{"to-screen", folder / "empty.chk", out + ".scr"}, folder / "empty.chk"},
        {{"to-screen", "--colours-from=" + empty, folder / "c.chk", out + ".scr"}, empty},
        {{"preview", empty, out + ".png"}, empty},
        {{"preview", bare, out + ".png"}, bare},
        {{"preview", "--colours-from=" + empty, folder / "c.chk", out + ".png"}, empty},
        {{"edit", "--optimize", empty, out + ".scr"}, empty},
        {{"edit", "--invert", bare, out + ".chk"}, bare},
        {{"split", empty, out}, empty},
        {{"export", empty, out + ".asm"}, empty},
        {{"export", bare, out + ".bin"}, bare},
        {{"import", bare, out + ".chk"}, bare},
        {{"import", "--colours-from=" + empty, folder / "c.chk", out + ".scr"}, empty},
        {{"to-chunk", "--output-dir=" + out, empty}, empty},
        {{"preview", "--output-dir=" + out, "--format=png", "--jobs=2", empty, folder / "blank.chk"}, empty},
    };
    // The rows above hold just the paths of these two files, so creating them here is early
    // enough, but it must be done before the snapshot on the next lines.
    writeBytes(folder / "empty.chk", {});
    writeBytes(folder / "blank.chk", {});
    const auto before = folder.entries();
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments[0] << " " << c.arguments[1];
        // A search and not an exact match, because a batch can report more than one file: in the
        // last row both inputs are empty.
        EXPECT_NE(run.err.find("blokaro-cli: " + c.named + ": empty file\n"), std::string::npos) << run.err;
        // Must come before the removal below, which would hide a file written into the folder.
        EXPECT_TRUE(entriesIn(out).empty()) << c.arguments[0];
        // The batch rows may create the output folder and leave it empty. Removing it lets one
        // snapshot serve all rows, and when the folder is absent the call does nothing.
        std::filesystem::remove_all(out);
        EXPECT_EQ(folder.entries(), before) << c.arguments[0] << " " << c.arguments[1];
    }
}

}  // namespace
}  // namespace blokaro::test
