// edit and split against the window's edits and split save run in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_runner.h"
#include "export/split_screen.h"
#include "fixtures.h"
#include "model/edits.h"

namespace blokaro::test {
namespace {

// One edit option, the kind of picture it takes, and the whole output file expected. The expected
// bytes are computed when the cases are registered, by the same edit functions called directly.
struct EditCase {
    std::string option;
    bool chunk;
    Bytes expected;
};

// Takes the picture by value and edits that copy, so a pattern can be passed straight in. Whatever
// the edit returns is ignored; only the changed picture counts.
template <typename Picture, typename Edit>
Bytes edited(Picture picture, Edit edit) {
    edit(picture);
    return bytesOf(picture);
}

// Makes GoogleTest show the option instead of dumping the expected bytes when a case fails.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.option; }

class CliEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(CliEdit, WritesThePictureTheMenuEntryMakes) {
    ScratchFolder folder;
    const std::string input = folder / (GetParam().chunk ? "in.chk" : "in.scr");
    writeBytes(input, GetParam().chunk ? bytesOf(patternChunk()) : bytesOf(patternScreen()));
    // The output name has no extension, so it gives the command no hint about the kind of picture;
    // the input alone has to settle that.
    const CliRun run = runCli({"edit", GetParam().option, input, folder / "out"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(folder / "out"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliEdit,
                         ::testing::Values(EditCase{"--invert", true, edited(patternChunk(), invertChunk)},
                                           EditCase{"--swap-halves", true, edited(patternChunk(), swapChunkHalves)},
                                           EditCase{"--invert-data", false, edited(patternScreen(), invertBitmap)},
                                           EditCase{"--invert-all", false,
                                                    edited(patternScreen(), invertDataAndAttributes)},
                                           EditCase{"--optimize", false, edited(patternScreen(), [](ScreenImage& s) {
                                                        optimizeScreen(s);
                                                    })}));

TEST(CliEditInput, ShortChunkFileEditsTheStartUpPictureWithItsPrefix) {
    ScratchFolder folder;
    Bytes content = bytesOf(patternChunk());
    // Keeps 100 of the 1536 bytes a chunk picture has, which is what the warning below must state.
    content.resize(100);
    writeBytes(folder / "short.chk", content);
    const CliRun run = runCli({"edit", "--invert", folder / "short.chk", folder / "out.chk"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("warning: " + (folder / "short.chk") + ": 100 bytes, not 1536"), std::string::npos);
    // The expected start-up chunk is all zeros with the 100 bytes copied over its beginning. The
    // inversion comes after the copy because it must cover the whole picture, including the 1436
    // bytes the file did not supply.
    ChunkImage expected{};
    std::copy(content.begin(), content.end(), expected.begin());
    invertChunk(expected);
    EXPECT_EQ(readBytes(folder / "out.chk"), bytesOf(expected));
}

// A bare file of several frames: --screen picks the frames edited; written
// over INPUT, every other frame and the bytes after the last come back as they were.
struct FramesCase {
    const char* name;
    std::vector<std::string> options;
    // True makes INPUT and OUTPUT the same path, the case in which frames that were not chosen
    // could be lost.
    bool overInput;
    std::vector<int> edited;  // the frames of OUTPUT, -1 for the trailing bytes
    // Counted from zero in output order, while --screen counts from one: {"--screen=3"} goes with
    // {2}. An index that is also in edited is expected inverted, otherwise unchanged.
    std::vector<int> written;
};

void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

class CliEditFrames : public ::testing::TestWithParam<FramesCase> {};

TEST_P(CliEditFrames, EditsTheChosenFramesAndLosesNothingInPlace) {
    ScratchFolder folder;
    std::vector<ChunkImage> frames(3, patternChunk());
    // Changes a different byte in each frame: byte 0 of the first, byte 1 of the second, byte 2 of
    // the third. With identical frames, a swapped or repeated frame would go unnoticed.
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i][i] ^= 0x5A;
    // Four bytes are far less than a frame, so they must be carried along as a remainder and not
    // be taken for a fourth picture.
    const Bytes tail{1, 2, 3, 4};
    Bytes file;
    for (const ChunkImage& frame : frames) file.insert(file.end(), frame.begin(), frame.end());
    file.insert(file.end(), tail.begin(), tail.end());
    const std::string input = folder / "anim.chk";
    writeBytes(input, file);
    const std::string output = GetParam().overInput ? input : folder / "out.chk";
    std::vector<std::string> call{"edit", "--invert"};
    call.insert(call.end(), GetParam().options.begin(), GetParam().options.end());
    call.push_back(input);
    call.push_back(output);
    const CliRun run = runCli(call);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Bytes expected;
    // Rebuilds the output from the original frames. For InPlaceSecond that is frame 0 as it was,
    // frame 1 inverted, frame 2 as it was, then the four tail bytes.
    for (int frame : GetParam().written) {
        if (frame < 0) {
            expected.insert(expected.end(), tail.begin(), tail.end());
            continue;
        }
        ChunkImage picture = frames[static_cast<std::size_t>(frame)];
        const auto& edited = GetParam().edited;
        if (std::find(edited.begin(), edited.end(), frame) != edited.end()) invertChunk(picture);
        expected.insert(expected.end(), picture.begin(), picture.end());
    }
    EXPECT_EQ(readBytes(output), expected);
}

// Written in place, the whole file comes back, tail included. Written elsewhere, only the chosen
// frames appear and the tail is dropped, so ElsewhereThird expects a file of a single frame.
INSTANTIATE_TEST_SUITE_P(Cases, CliEditFrames,
                         ::testing::Values(FramesCase{"InPlaceFirst", {}, true, {0}, {0, 1, 2, -1}},
                                           FramesCase{"InPlaceAll", {"--screen=all"}, true, {0, 1, 2}, {0, 1, 2, -1}},
                                           FramesCase{"InPlaceSecond", {"--screen=2"}, true, {1}, {0, 1, 2, -1}},
                                           FramesCase{"ElsewhereAll", {"--screen=all"}, false, {0, 1, 2}, {0, 1, 2}},
                                           FramesCase{"ElsewhereThird", {"--screen=3"}, false, {2}, {2}}));

TEST(CliEditInput, ScreenWithAPaletteKeepsItInPlaceAndAFramePastTheLastIsRefused) {
    ScratchFolder folder;
    Bytes file = bytesOf(patternScreen());
    // 64 bytes after the 6912 of the screen. They must survive the edit unchanged and, as the
    // second run shows, must not count as another screen.
    const Bytes palette(64, 0x3C);
    file.insert(file.end(), palette.begin(), palette.end());
    const std::string screen = folder / "ula.scr";
    writeBytes(screen, file);
    const CliRun run = runCli({"edit", "--invert-data", screen, screen});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Bytes expected = edited(patternScreen(), invertBitmap);
    expected.insert(expected.end(), palette.begin(), palette.end());
    EXPECT_EQ(readBytes(screen), expected);

    const CliRun past = runCli({"edit", "--invert-data", "--screen=2", screen, folder / "out.scr"});
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_EQ(past.err, "blokaro-cli: " + screen + ": no screen 2: the screen file holds 1 screen\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.scr"));
}

TEST(CliSplit, WritesDataAndAttributesAsTheSplitSaveDoes) {
    // Two folders let the command and the in-process save use the same base name without
    // overwriting each other's files.
    ScratchFolder cli;
    ScratchFolder window;
    const Bytes screen = bytesOf(flashingScreen());
    writeBytes(cli / "pic.scr", screen);
    const CliRun run = runCli({"split", cli / "pic.scr", cli / "part"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(saveSplitScreen(flashingScreen(), window / "part"));
    const Bytes data = readBytes(cli / "part.dat");
    const Bytes attributes = readBytes(cli / "part.atr");
    EXPECT_EQ(data, readBytes(window / "part.dat"));
    EXPECT_EQ(attributes, readBytes(window / "part.atr"));
    // Joining the two parts must give back the screen byte for byte. This holds the split to the
    // input itself, not just to what saveSplitScreen produces.
    Bytes joined = data;
    joined.insert(joined.end(), attributes.begin(), attributes.end());
    EXPECT_EQ(joined, screen);
}

// Both files or neither: when one cannot be written the other keeps its old
// content (or stays absent), and the message names the one that failed.
TEST(CliSplit, OneUnwritableFileLeavesBothAsTheyWere) {
    // Each of the two names is blocked in turn, so the result cannot depend on which file is
    // written first. The middle case checks that the other file is not created when it was absent.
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
        // A folder under the output's name makes the write fail whatever the user's permissions,
        // so the test also works as root.
        std::filesystem::create_directory(folder / c.folder);
        const Bytes old(5, 'o');
        if (c.otherExists) writeBytes(folder / c.other, old);
        const auto before = folder.entries();

        const CliRun run = runCli({"split", folder / "pic.scr", folder / "part"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "blokaro-cli: " + (folder / c.folder) + ": cannot write: Is a directory\n");
        EXPECT_EQ(folder.entries(), before) << c.folder;  // nothing new, no temporary file
        if (c.otherExists) {
            EXPECT_EQ(readBytes(folder / c.other), old) << c.other;
        }
    }
}

}  // namespace
}  // namespace blokaro::test
