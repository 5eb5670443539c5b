// edit and split against the window's edits and split save run in-process.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"
#include "export/split_files.h"
#include "fixtures.h"
#include "model/edits.h"

namespace blokaro::test {
namespace {

// One row of the table for WritesThePictureTheMenuEntryMakes. chunk picks both the input picture
// and its file extension, so it must agree with the picture that expected was made from. expected
// comes from calling the edit function in-process, so the test compares the command's output with
// that function and holds no bytes of its own.
struct EditCase {
    std::string option;
    bool chunk;
    Bytes expected;
};

// The picture comes in by value, so the edit changes a copy in place and a row can pass a fresh
// pattern straight in. Whatever the edit returns is dropped; the changed picture is what counts.
template <typename Picture, typename Edit>
Bytes edited(Picture picture, Edit edit) {
    edit(picture);
    return bytesOf(picture);
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. With it a failing case shows its option instead of a dump of the struct's bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.option; }

class CliEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(CliEdit, WritesThePictureTheMenuEntryMakes) {
    ScratchFolder folder;
    // The extension follows the kind of picture in the row, so the command gets a chunk as .chk
    // and a screen as .scr.
    const std::string input = folder / (GetParam().chunk ? "in.chk" : "in.scr");
    writeBytes(input, GetParam().chunk ? bytesOf(patternChunk()) : bytesOf(patternScreen()));
    const CliRun run = runCli({"edit", GetParam().option, input, folder / "out"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // An empty error stream is part of the result: a full-sized input must not bring out the size
    // warning that the short file below gets.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(folder / "out"), GetParam().expected);
}

// The two chunk edits run on the chunk pattern and the three screen edits on the screen pattern.
// The expected bytes are computed when googletest evaluates this list, before a test body runs.
INSTANTIATE_TEST_SUITE_P(Cases, CliEdit,
                         ::testing::Values(EditCase{"--invert", true, edited(patternChunk(), invertChunk)},
                                           EditCase{"--swap-halves", true, edited(patternChunk(), swapChunkHalves)},
                                           EditCase{"--invert-data", false, edited(patternScreen(), invertBitmap)},
                                           EditCase{"--invert-all", false,
                                                    edited(patternScreen(), invertDataAndAttributes)},
                                           EditCase{"--optimize", false, edited(patternScreen(), [](ScreenImage& s) {
                                                        optimizeScreen(s);
                                                    })}));

// A file shorter than a chunk is still edited: the command exits with 0 and warns, instead of
// refusing the file.
TEST(CliEditInput, ShortChunkFileEditsTheStartUpPictureWithItsPrefix) {
    ScratchFolder folder;
    Bytes content = bytesOf(patternChunk());
    // 100 of the 1536 bytes remain, and the warning has to name both numbers.
    content.resize(100);
    writeBytes(folder / "short.chk", content);
    const CliRun run = runCli({"edit", "--invert", folder / "short.chk", folder / "out.chk"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("warning: " + (folder / "short.chk") + ": 100 bytes, not 1536"), std::string::npos);
    // Value-initialised, so bytes 100 to 1535 are zero and the file supplies bytes 0 to 99. The
    // inversion has to come after the copy, because the command inverts the filled-up picture as a
    // whole and not just the part it read.
    ChunkImage expected{};
    std::copy(content.begin(), content.end(), expected.begin());
    invertChunk(expected);
    EXPECT_EQ(readBytes(folder / "out.chk"), bytesOf(expected));
}

// The same screen is split twice, by the command and by saveSplitScreen, in separate folders so
// that neither run can overwrite or supply the other's files.
TEST(CliSplit, WritesDataAndAttributesAsTheSplitSaveDoes) {
    ScratchFolder cli;
    ScratchFolder window;
    const Bytes screen = bytesOf(flashingScreen());
    writeBytes(cli / "pic.scr", screen);
    const CliRun run = runCli({"split", cli / "pic.scr", cli / "part"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // An ASSERT, because without the reference files the comparisons below would say nothing about
    // the command.
    ASSERT_TRUE(saveSplitScreen(flashingScreen(), window / "part"));
    const Bytes data = readBytes(cli / "part.dat");
    const Bytes attributes = readBytes(cli / "part.atr");
    EXPECT_EQ(data, readBytes(window / "part.dat"));
    EXPECT_EQ(attributes, readBytes(window / "part.atr"));
    // Agreement between the two splits would not show a mistake they share. Joining the parts,
    // data first and then attributes, must give back the input, so no byte is lost, repeated or
    // moved.
    Bytes joined = data;
    joined.insert(joined.end(), attributes.begin(), attributes.end());
    EXPECT_EQ(joined, screen);
}

// Both files or neither: when one cannot be written the other keeps its old
// content (or stays absent), and the message names the one that failed.
TEST(CliSplit, OneUnwritableFileLeavesBothAsTheyWere) {
    // Either name gets blocked in some row, so the rule is tested whichever of the two files is
    // written first. The middle row has no old file, which shows that the other part is not left
    // behind as a new one.
    const struct {
        const char* folder;  // the name taken by a folder
        const char* other;   // the file that must stay as it was
        bool otherExists;
    } cases[] = {
        {"part.atr", "part.dat", true},
        {"part.atr", "part.dat", false},
        {"part.dat", "part.atr", true},
    };
    const Bytes screen = bytesOf(patternScreen());
    for (const auto& c : cases) {
        ScratchFolder folder;
        writeBytes(folder / "pic.scr", screen);
        // A folder under the output's name makes the write fail with "Is a directory", and this
        // does not depend on the permissions of the user running the tests.
        std::filesystem::create_directory(folder / c.folder);
        const Bytes old(5, 'o');
        if (c.otherExists) writeBytes(folder / c.other, old);
        // Taken after the input, the blocking folder and the old file are in place, so a later
        // difference can come only from the command.
        const auto before = folder.entries();

        const CliRun run = runCli({"split", folder / "pic.scr", folder / "part"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "blokaro-cli: " + (folder / c.folder) + ": cannot write: Is a directory\n");
        EXPECT_EQ(folder.entries(), before) << c.folder;  // nothing new, no temporary file
        if (c.otherExists) {
            // The list of entries would not show a file rewritten under the same name, so the old
            // content is compared too.
            EXPECT_EQ(readBytes(folder / c.other), old) << c.other;
        }
    }
}

}  // namespace
}  // namespace blokaro::test
