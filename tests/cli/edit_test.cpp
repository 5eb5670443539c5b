// edit and split against the window's edits and split save run in-process.
#include <gtest/gtest.h>

#include "app/split_files.h"
#include "cli_runner.h"
#include "fixtures.h"
#include "model/edits.h"

namespace blokaro::testing {
namespace {

struct EditCase {
    std::string option;
    bool chunk;
    Bytes expected;
};

template <typename Picture, typename Edit>
Bytes edited(Picture picture, Edit edit) {
    edit(picture);
    return bytesOf(picture);
}

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.option; }

class CliEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(CliEdit, WritesThePictureTheMenuEntryMakes) {
    ScratchFolder folder;
    const std::string input = folder / (GetParam().chunk ? "in.chk" : "in.scr");
    writeBytes(input, GetParam().chunk ? bytesOf(patternChunk()) : bytesOf(patternScreen()));
    const CliRun run = runCli({"edit", GetParam().option, input, folder / "out"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(folder / "out"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliEdit,
    ::testing::Values(
        EditCase{"--invert", true, edited(patternChunk(), invertChunk)},
        EditCase{"--swap-halves", true, edited(patternChunk(), swapChunkHalves)},
        EditCase{"--invert-data", false, edited(patternScreen(), invertBitmap)},
        EditCase{"--invert-all", false,
                 edited(patternScreen(),
                        [](ScreenImage& s) {
                            invertBitmap(s);
                            swapInkPaper(s);
                        })},
        EditCase{"--optimize", false,
                 edited(patternScreen(), [](ScreenImage& s) { optimizeScreen(s, buildLineOffsetTable()); })}));

TEST(CliEditInput, ShortChunkFileEditsTheStartUpPictureWithItsPrefix) {
    ScratchFolder folder;
    Bytes content = bytesOf(patternChunk());
    content.resize(100);
    writeBytes(folder / "short.chk", content);
    const CliRun run = runCli({"edit", "--invert", folder / "short.chk", folder / "out.chk"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("warning: " + (folder / "short.chk") + ": 100 bytes, not 1536"), std::string::npos);
    ChunkImage expected{};
    std::copy(content.begin(), content.end(), expected.begin());
    invertChunk(expected);
    EXPECT_EQ(readBytes(folder / "out.chk"), bytesOf(expected));
}

TEST(CliSplit, WritesDataAndAttributesAsTheSplitSaveDoes) {
    ScratchFolder cli;
    ScratchFolder window;
    writeBytes(cli / "pic.scr", bytesOf(flashingScreen()));
    const CliRun run = runCli({"split", cli / "pic.scr", cli / "part"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(saveSplitScreen(flashingScreen(), window / "part"));
    EXPECT_EQ(readBytes(cli / "part.dat"), readBytes(window / "part.dat"));
    EXPECT_EQ(readBytes(cli / "part.atr"), readBytes(window / "part.atr"));
    EXPECT_EQ(readBytes(cli / "part.atr").size(), 768u);
}

}  // namespace
}  // namespace blokaro::testing
