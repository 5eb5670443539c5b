/*
 * Runs the flash GIF export on real files in scratch folders and compares the decoded result,
 * pixel by pixel, with frames computed here straight from the screen layout. The helpers at the
 * top build screens and the expected frames, so the code under test is not used to check itself.
 * Tests first cover file lookup, output names and unsuitable input, then the GIF content for still
 * and flashing screens. The failure tests go through RiggedExport, which makes a chosen write, the
 * close or a chosen allocation fail and records what the export left behind.
 */
#include "gif/flash_gif_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "gif/gif_palette.h"
#include "gif/indexed_frame.h"
#include "model/screen.h"
#include "test_support.h"

namespace blokaro::test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CountingAllocator;
using test::FailingSink;
using test::RecordingMessages;
using test::ScratchFolder;

// Top bit of a cell's attribute byte. A cell that has it shows ink and paper exchanged in the
// second frame.
constexpr std::uint8_t FlashBit = 0x80;

// A screen with random pixels and colours, none of them flashing.
Bytes stillScreen(unsigned seed = 1) {
    // The C++ standard fixes the output of mt19937 for a given seed, so a screen is the same on
    // each run and a failure can be repeated.
    std::mt19937 random(seed);
    Bytes screen(ScreenImageSize);
    for (auto& b : screen) b = static_cast<std::uint8_t>(random());
    // The attributes follow the bitmap, one byte per cell. Clearing their top bit matters because
    // random bytes would make about half the cells flash and turn the export into an animation.
    for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) screen[i] &= 0x7F;
    return screen;
}

// Screen file with the first cell flashing.
Bytes flashingScreen() {
    Bytes screen = stillScreen(2);
    // One flash bit is enough to get the two-frame export, and the other cells stay still because
    // stillScreen cleared theirs.
    screen[ScreenBitmapSize] |= FlashBit;
    return screen;
}

// Where pixel line y starts in the bitmap, worked out from the screen layout
// itself: the third, the scan line in the cell, the character row.
std::size_t lineStart(int y) {
    return static_cast<std::size_t>(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2));
}

// Palette index of pixel (x, y), worked out from the screen layout itself.
std::uint8_t expectedIndex(const Bytes& screen, int x, int y, int phase) {
    // The leftmost pixel of a byte is its top bit. For x = 10 that means byte 1 of the line and
    // mask 0x80 >> 2 = 0x20.
    const bool set = screen[lineStart(y) + static_cast<std::size_t>(x / 8)] & (0x80 >> (x & 7));
    // Attributes run plainly row by row, 32 to a row, without the interleaving of the bitmap
    // lines, so lineStart has no part here.
    const std::uint8_t a =
        screen[ScreenBitmapSize + static_cast<std::size_t>(y / 8) * 32 + static_cast<std::size_t>(x / 8)];
    const int bright = (a & 0x40) ? 8 : 0;
    // Brightness applies to both colours of a cell at once. Attribute 0x6A is bright with ink 2
    // and paper 5, which gives the indices 10 and 13.
    int ink = (a & 7) + bright, paper = ((a >> 3) & 7) + bright;
    // Phase 0 shows the colours as stored even in flashing cells; the exchange belongs to phase 1
    // alone.
    if (phase == 1 && (a & FlashBit)) std::swap(ink, paper);
    return static_cast<std::uint8_t>(set ? ink : paper);
}

// Lays the pixels out line by line from the top, with (x, y) at y * ScreenWidth + x, the order in
// which the decoded frames are compared.
Bytes expectedFrame(const Bytes& screen, int phase) {
    Bytes frame(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            frame[static_cast<std::size_t>(y) * ScreenWidth + static_cast<std::size_t>(x)] =
                expectedIndex(screen, x, y, phase);
    return frame;
}

// A set makes the comparison independent of the order in which the directory is listed. Comparing
// whole folders also catches stray or leftover files, not just a missing output.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(FlashGifNaming, OutputNameFromInputName) {
    // Only an ending of exactly .scr or .SCR is replaced, and the new ending takes over its case.
    // Anything else, mixed case included, is kept and gets .gif added. Just the last ending
    // counts, so x.scr.SCR keeps its inner .scr, and a .scr in a folder name has no effect.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pic.scr", "pic.gif"},
        {"PIC.SCR", "PIC.GIF"},
        {"pic.Scr", "pic.Scr.gif"},
        {"pic.bin", "pic.bin.gif"},
        {"pic", "pic.gif"},
        {".scr", ".gif"},
        {"scr", "scr.gif"},
        {"", ".gif"},
        {"dir.scr/pic", "dir.scr/pic.gif"},
        {"/a/b/x.scr.SCR", "/a/b/x.scr.GIF"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(gifNameFor(input), output) << input;
}

TEST(FlashGifNaming, InputLookupAndOutputName) {
    struct Case {
        std::vector<std::string> present;
        std::string path;
        std::string output;
        std::string readFrom;  // the file whose content the GIF shows
    };
    // The path is tried as given, then with .scr, then with .SCR. The output is named after the
    // file that was found, not after the path asked for, so asking for pic with only pic.SCR
    // present gives pic.GIF.
    const std::vector<Case> cases = {
        {{"pic.scr"}, "pic.scr", "pic.gif", "pic.scr"},     {{"PIC.SCR"}, "PIC.SCR", "PIC.GIF", "PIC.SCR"},
        {{"pic.Scr"}, "pic.Scr", "pic.Scr.gif", "pic.Scr"}, {{"pic.bin"}, "pic.bin", "pic.bin.gif", "pic.bin"},
        {{"pic.scr"}, "pic", "pic.gif", "pic.scr"},         {{"pic.SCR"}, "pic", "pic.GIF", "pic.SCR"},
        {{"pic", "pic.scr"}, "pic", "pic.gif", "pic"},      {{"pic.scr", "pic.SCR"}, "pic", "pic.gif", "pic.scr"},
    };
    unsigned seed = 10;
    for (const Case& c : cases) {
        ScratchFolder dir;
        std::map<std::string, Bytes> contents;
        for (const std::string& name : c.present) {
            // Each file gets its own seed, so when two candidates exist the pixels tell which of
            // them was read.
            contents[name] = stillScreen(seed++);
            test::writeBytes(dir / name, contents[name]);
        }
        EXPECT_EQ(findScreenFile(dir / c.path), dir / c.readFrom);
        RecordingMessages messages;
        EXPECT_EQ(exportFlashGif(dir / c.path, messages), 0) << c.path;
        EXPECT_TRUE(messages.texts.empty()) << c.path;

        // The folder may hold the inputs and the one output, nothing more, so a temporary file
        // left behind fails the test.
        std::set<std::string> expectedFiles(c.present.begin(), c.present.end());
        expectedFiles.insert(c.output);
        EXPECT_EQ(filesIn(dir.path()), expectedFiles) << c.path;
        const test::DecodedGif gif = test::decodeGif(test::readBytes(dir / c.output));
        ASSERT_TRUE(gif.ok) << gif.error << " " << c.path;
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.frames[0].pixels, expectedFrame(contents[c.readFrom], 0)) << c.path;
    }
}

TEST(FlashGifNaming, NothingFoundNamesBothSpellings) {
    ScratchFolder dir;
    RecordingMessages messages;
    const std::string path = dir / "nothing";
    // The path has no ending, so both added spellings were tried and both appear in the message.
    // The lookup fails before any output is created, which the empty folder confirms.
    EXPECT_EQ(exportFlashGif(path, messages), 1);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Cannot find any file named\n " + path + ".scr or\n " + path + ".SCR\n so there!");
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(FlashGifNaming, EmptyPathLooksForDotScrInTheWorkingDirectory) {
    ScratchFolder dir;
    // The empty path turns into the relative names .scr and .SCR, so the test has to run inside
    // its own folder or it would depend on where it was started.
    test::WorkingDirectory inside(dir.path());
    RecordingMessages messages;
    EXPECT_EQ(exportFlashGif("", messages), 1);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Cannot find any file named\n .scr or\n .SCR\n so there!");
    EXPECT_TRUE(filesIn(dir.path()).empty());

    // With a file named ".scr" there, the empty path finds it.
    test::writeBytes(dir / ".scr", stillScreen());
    // A fresh recorder is needed because the first one still holds the message of the failed
    // lookup.
    RecordingMessages found;
    EXPECT_EQ(exportFlashGif("", found), 0);
    EXPECT_TRUE(found.texts.empty());
    EXPECT_TRUE(fs::exists(dir / ".gif"));
}

TEST(FlashGifNaming, PathsLongerThanAnyFixedBufferWork) {
    ScratchFolder dir;
    fs::path folder = dir.path();
    // Six levels of 60 characters make the path long while each single name stays well below the
    // 255 characters that file systems commonly allow.
    for (int level = 0; level < 6; ++level) folder /= std::string(60, static_cast<char>('a' + level));
    fs::create_directories(folder);
    const std::string path = (folder / "picture").string();
    // The 4 stands for the ending added later. The check guards the test itself: with a shorter
    // path it would pass without proving anything about long ones.
    ASSERT_GT(path.size() + 4, 400u);
    test::writeBytes(path + ".scr", flashingScreen());

    RecordingMessages messages;
    EXPECT_EQ(exportFlashGif(path, messages), 0);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(test::decodeGif(test::readBytes(path + ".gif")).ok);

    // The last name grows to 7 + 150 = 157 characters, 161 with its ending, still a permitted
    // length. The lookup therefore fails because the file is absent, and the message must carry
    // the long path twice, uncut.
    const std::string missing = path + std::string(150, 'z');
    EXPECT_EQ(exportFlashGif(missing, messages), 1);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "Cannot find any file named\n " + missing + ".scr or\n " + missing + ".SCR\n so there!");
}

TEST(FlashGifInput, ShortFilesAreNotScreens) {
    struct Case {
        std::string name;
        std::size_t size;
    };
    // A chunk picture's path reaches the export when a chunk was loaded last.
    for (const Case& c : std::vector<Case>{{"pic.scr", 6911}, {"pic.chk", 1536}, {"empty.scr", 0}}) {
        ScratchFolder dir;
        // 6911 is one byte short of a screen and so the closest size that must be refused.
        test::writeBytes(dir / c.name, Bytes(c.size, 0x80));
        RecordingMessages messages;
        EXPECT_EQ(exportFlashGif(dir / c.name, messages), 1);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], "\nSorry, " + (dir / c.name) + " doesn't look like a SCR file to me!\n");
        // Only the input remains, so the size has to be checked before the output file is created.
        EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{c.name}) << c.name;
    }
}

TEST(FlashGifInput, AFolderDoesNotOpenSoTheLookupGoesOn) {
    ScratchFolder dir;
    fs::create_directory(dir / "d");
    // A folder counts as not found even though something of that name exists, and the search moves
    // on to the added endings. Once d.scr is there, the same path leads to it and the output
    // becomes d.gif.
    EXPECT_EQ(findScreenFile(dir / "d"), std::nullopt);
    test::writeBytes(dir / "d.scr", stillScreen());
    EXPECT_EQ(findScreenFile(dir / "d"), dir / "d.scr");
    RecordingMessages messages;
    EXPECT_EQ(exportFlashGif(dir / "d", messages), 0);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(fs::is_regular_file(dir / "d.gif"));
}

TEST(FlashGifInput, FifoWithoutWriterReadsAsEmptyInsteadOfHanging) {
    ScratchFolder dir;
    const std::string fifo = dir / "pipe.scr";
    // A plain open for reading would wait here until some process opened the pipe for writing, and
    // the test would never end. The export is expected to get no bytes and to report the same
    // error as for a file that is too short.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RecordingMessages messages;
    EXPECT_EQ(exportFlashGif(fifo, messages), 1);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "\nSorry, " + fifo + " doesn't look like a SCR file to me!\n");
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"pipe.scr"});
}

TEST(FlashGifInput, OnlyTheFirst6912BytesCount) {
    ScratchFolder dir;
    Bytes file = stillScreen();
    file.resize(7000, 0xFF);  // flash bits beyond the screen do not animate it
    test::writeBytes(dir / "long.scr", file);
    test::writeBytes(dir / "long.gif", Bytes(100000, 0x55));  // replaced
    RecordingMessages messages;
    ASSERT_EQ(exportFlashGif(dir / "long.scr", messages), 0);
    const test::DecodedGif gif = test::decodeGif(test::readBytes(dir / "long.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    // The older version marks a still image. Had the 88 bytes of 0xFF after the screen been
    // searched for flash bits, the export would have written an animation with two frames.
    EXPECT_EQ(gif.version, "GIF87a");
    ASSERT_EQ(gif.frames.size(), 1u);
    file.resize(ScreenImageSize);
    EXPECT_EQ(gif.frames[0].pixels, expectedFrame(file, 0));
}

TEST(FlashGifContent, StillScreenIsOneFrameWithoutExtensions) {
    ScratchFolder dir;
    const Bytes screen = stillScreen(3);
    test::writeBytes(dir / "still.scr", screen);
    RecordingMessages messages;
    ASSERT_EQ(exportFlashGif(dir / "still.scr", messages), 0);
    const Bytes bytes = test::readBytes(dir / "still.gif");
    const test::DecodedGif gif = test::decodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.version, "GIF87a");
    EXPECT_EQ(gif.width, 256);
    EXPECT_EQ(gif.height, 192);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_FALSE(gif.frames[0].hasControlBlock);
    EXPECT_FALSE(gif.frames[0].hasLoopingBlock);
    EXPECT_EQ(gif.frames[0].pixels, expectedFrame(screen, 0));
    // The image descriptor follows the colour table directly.
    EXPECT_EQ(bytes[13 + 48], 0x2C);

    // Sixteen red, green, blue triples in index order: 0 to 7 are the normal colours, 8 to 15 the
    // bright ones. Index 7 uses 170 where the other normal colours use 190, and black appears
    // twice, at 0 and 8.
    const Bytes palette = {0,   0,   0,   0,   0, 190, 190, 0,   0,   190, 0,   190, 0, 190, 0,   0,
                           190, 190, 190, 190, 0, 170, 170, 170, 0,   0,   0,   0,   0, 255, 255, 0,
                           0,   255, 0,   255, 0, 255, 0,   0,   255, 255, 255, 255, 0, 255, 255, 255};
    EXPECT_EQ(gif.palette, palette);
}

TEST(FlashGifContent, FlashingCellsSwapInkAndPaperInTheSecondFrame) {
    Bytes screen = stillScreen(4);
    // Cell (row 3, column 7): bright, ink 2, paper 5, flashing, half its pixels set.
    const std::size_t cell = ScreenBitmapSize + 3 * 32 + 7;
    // The parts add up to 0xEA. With the bright bit the cell's palette indices are 2 + 8 = 10 for
    // ink and 5 + 8 = 13 for paper, the numbers checked at the end of the test.
    screen[cell] = FlashBit | 0x40 | (5 << 3) | 2;
    for (int y = 24; y < 32; ++y) screen[lineStart(y) + 7] = 0xF0;
    // Cell (row 20, column 31): flashing, ink equal to paper.
    screen[ScreenBitmapSize + 20 * 32 + 31] = FlashBit | (6 << 3) | 6;

    ScratchFolder dir;
    test::writeBytes(dir / "flash.scr", screen);
    RecordingMessages messages;
    ASSERT_EQ(exportFlashGif(dir / "flash.scr", messages), 0);
    const Bytes bytes = test::readBytes(dir / "flash.gif");
    const test::DecodedGif gif = test::decodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.version, "GIF89a");
    // The looping block has to come right after the colour table, ahead of the first frame, and
    // takes 19 bytes.
    EXPECT_EQ(Bytes(bytes.begin() + 13 + 48, bytes.begin() + 13 + 48 + 19),
              Bytes(LoopingBlock.begin(), LoopingBlock.end()));
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_TRUE(gif.frames[0].hasLoopingBlock);
    for (const auto& frame : gif.frames) {
        EXPECT_TRUE(frame.hasControlBlock);
        // GIF counts delays in hundredths of a second, so each phase stays on for 0.32 seconds.
        EXPECT_EQ(frame.delay, 32);
        EXPECT_EQ(frame.width, 256);
        EXPECT_EQ(frame.height, 192);
    }
    EXPECT_EQ(gif.frames[0].pixels, expectedFrame(screen, 0));
    EXPECT_EQ(gif.frames[1].pixels, expectedFrame(screen, 1));

    // The frames differ exactly inside the first flashing cell.
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x);
            // The cell in row 20 flashes too but is left out on purpose: with ink equal to paper
            // the exchange changes nothing, so its pixels must match like those of still cells.
            const bool inCell = y / 8 == 3 && x / 8 == 7;
            if (!inCell) {
                ASSERT_EQ(gif.frames[0].pixels[at], gif.frames[1].pixels[at]) << x << "," << y;
                continue;
            }
            // Follows from the 0xF0 pattern: columns 0 to 3 of the cell are ink, 4 to 7 paper, and
            // the two frames show them with opposite colours.
            const bool ink = x % 8 < 4;
            EXPECT_EQ(gif.frames[0].pixels[at], ink ? 10 : 13) << x << "," << y;
            EXPECT_EQ(gif.frames[1].pixels[at], ink ? 13 : 10) << x << "," << y;
        }
    }
}

TEST(FlashGifContent, IndexedFrameFollowsTheScreenLayout) {
    Bytes file = flashingScreen();
    ScreenImage screen{};
    std::copy(file.begin(), file.end(), screen.begin());
    EXPECT_TRUE(hasFlashingCell(screen));
    const LineOffsetTable& lines = ScreenLineOffsets;
    // The frame holds a byte for each of 256 * 192 = 49152 pixels, so it is kept on the heap and
    // filled again for the second phase.
    auto frame = std::make_unique<IndexedFrame>();
    for (const FlashPhase phase : {FlashPhase::AsStored, FlashPhase::Exchanged}) {
        fillIndexedFrame(screen, lines, phase, *frame);
        // The cast relies on AsStored being 0 and Exchanged being 1, the phase numbers
        // expectedIndex works with.
        EXPECT_EQ(Bytes(frame->begin(), frame->end()), expectedFrame(file, static_cast<int>(phase)));
    }
    EXPECT_EQ(indexedPixelAt(*frame, 255, 191), (*frame)[191 * 256 + 255]);
    EXPECT_EQ(indexedPixelAt(*frame, 3, 1), (*frame)[256 + 3]);
    // Coordinates outside the frame give index 0. Without a range check, (256, 0) would land on
    // array position 256, which is the first pixel of the next line.
    EXPECT_EQ(indexedPixelAt(*frame, 256, 0), 0);
    EXPECT_EQ(indexedPixelAt(*frame, -1, 5), 0);
    // This was the only flash bit in the screen, so clearing it must turn the answer around.
    screen[ScreenBitmapSize] &= 0x7F;
    EXPECT_FALSE(hasFlashingCell(screen));
}

TEST(FlashGifContent, OneWriterServesExportAfterExport) {
    ScratchFolder dir;
    test::writeBytes(dir / "a.scr", flashingScreen());
    test::writeBytes(dir / "b.scr", stillScreen(9));
    test::writeBytes(dir / "short.scr", Bytes(10));
    RecordingMessages messages;
    // The writer goes through an animation, a refused input and a still image in turn. Nothing of
    // the earlier exports may show in the last one, so b.gif is compared byte for byte with the
    // output of an export that is not given this writer.
    GifWriter writer;
    EXPECT_EQ(exportFlashGif(dir / "a.scr", messages, writer), 0);
    EXPECT_EQ(exportFlashGif(dir / "short.scr", messages, writer), 1);
    EXPECT_EQ(exportFlashGif(dir / "b.scr", messages, writer), 0);
    EXPECT_FALSE(writer.isOpen());
    const Bytes reused = test::readBytes(dir / "b.gif");
    ASSERT_EQ(exportFlashGif(dir / "b.scr", messages), 0);
    EXPECT_EQ(reused, test::readBytes(dir / "b.gif"));
}

// An export whose writer wraps the file in a sink that fails on cue and whose
// tables come from a counting allocator.
struct RiggedExport {
    // Write and allocation faults are picked by number, counted from 1; 0 lets all of them
    // succeed, which is how the reference run gets its good file.
    std::size_t failWrite = 0;
    bool failClose = false;
    std::size_t failAllocation = 0;
    // Kept here and not in the sink, because the sink belongs to the writer and is gone by the
    // time a test looks at the counts.
    FailingSink::Record record;
    RecordingMessages messages;
    bool writerOpenAfter = false;
    std::size_t heldAfter = 0;  // table blocks still held when the export returned

    // Builds a writer with both faults installed and runs one export through it. The allocator is
    // declared first, so it outlives the writer that uses it. Results add up in the recorders, so
    // each run in these tests uses a new RiggedExport.
    int run(const std::string& path) {
        CountingAllocator rigged(failAllocation);
        GifWriter writer(
            [this](const std::string& name) -> std::unique_ptr<ByteSink> {
                std::unique_ptr<ByteSink> file = openFileSink(name);
                // A file that could not be opened is passed on as null, so the writer sees the
                // same failure as without the rigging.
                if (!file) return nullptr;
                return std::make_unique<FailingSink>(std::move(file), failWrite, failClose, record);
            },
            rigged);
        const int result = exportFlashGif(path, messages, writer);
        // Both values are taken before the writer is destroyed at the end of run, so they show
        // what the export itself closed and released, not what a destructor tidied up afterwards.
        writerOpenAfter = writer.isOpen();
        heldAfter = rigged.heldBlocks();
        return result;
    }
};

TEST(FlashGifFailure, OutputCannotBeCreated) {
    ScratchFolder dir;
    test::writeBytes(dir / "pic.scr", stillScreen());
    fs::create_directory(dir / "pic.gif");  // the output name is taken by a folder
    RiggedExport rig;
    EXPECT_EQ(rig.run(dir / "pic.scr"), 1);
    EXPECT_EQ(rig.messages.texts, std::vector<std::string>{"\nCannot create GIF file (Error creating file)\n"});
    EXPECT_FALSE(rig.writerOpenAfter);
    // No sink was ever wrapped, since opening a folder for writing fails, and the count must
    // agree.
    EXPECT_EQ(rig.record.liveSinks, 0);
}

TEST(FlashGifFailure, OutputFifoWithoutReaderFailsInsteadOfHanging) {
    ScratchFolder dir;
    test::writeBytes(dir / "pic.scr", stillScreen());
    // A plain open for writing would wait for a reader of the pipe. The export has to report a
    // creation error at once instead.
    ASSERT_EQ(::mkfifo((dir / "pic.gif").c_str(), 0600), 0);
    RecordingMessages messages;
    EXPECT_EQ(exportFlashGif(dir / "pic.scr", messages), 1);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"\nCannot create GIF file (Error creating file)\n"});
}

// What the export reports when the write at a stream offset fails, and what the file keeps.
struct ExpectedFailure {
    std::string message;
    // True when the writer still ends the broken file with the trailer byte 0x3B after the failed
    // write.
    bool trailerAdded;
};

// Maps the offset of the failed write to the step that was under way. In a still export, where
// tableEnd is 61, offsets 0 to 12 are the header, 13 to 60 the colour table, and from 61 the image
// up to the last byte, which is the trailer. A file broken inside the header gets no trailer, nor
// does one whose trailer write was itself the failure.
ExpectedFailure failureAt(std::size_t offset, std::size_t tableEnd, std::size_t total) {
    if (offset < 13) return {"\nCannot create GIF file (Error writing to file)\n", false};
    if (offset < tableEnd) return {"\nCannot create GIF file (Error writing to file)\n", true};
    if (offset < total - 1) return {"\nCannot compress GIF image (Error writing to file)\n", true};
    return {"\nCannot close GIF file (Error writing to file)\n", false};
}

TEST(FlashGifFailure, EveryWriteFailingInTurn) {
    // The animated file also has the looping block, which moves the end of the opening part from
    // 61 to 80, and writes a second frame.
    for (const bool animated : {false, true}) {
        ScratchFolder dir;
        test::writeBytes(dir / "pic.scr", animated ? flashingScreen() : stillScreen());
        // A run without faults supplies the complete file and the offset of each write. The rigged
        // runs repeat the same sequence up to their fault, so these offsets tell where each one
        // broke off.
        RiggedExport reference;
        ASSERT_EQ(reference.run(dir / "pic.scr"), 0);
        const Bytes good = test::readBytes(dir / "pic.gif");
        const std::size_t writes = reference.record.writes;
        ASSERT_EQ(reference.record.offsets.size(), writes);
        const std::size_t tableEnd = 13 + 48 + (animated ? 19 : 0);

        std::set<std::string> messagesSeen;
        for (std::size_t failAt = 1; failAt <= writes; ++failAt) {
            RiggedExport rig;
            rig.failWrite = failAt;
            ASSERT_EQ(rig.run(dir / "pic.scr"), 1) << "write " << failAt;
            const std::size_t offset = reference.record.offsets[failAt - 1];
            const ExpectedFailure expected = failureAt(offset, tableEnd, good.size());
            ASSERT_EQ(rig.messages.texts, std::vector<std::string>{expected.message}) << "write " << failAt;
            messagesSeen.insert(expected.message);

            // What stays on disk is the good file up to the failed write, with nothing of that
            // write itself, plus the trailer where one is due.
            Bytes kept(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(offset));
            if (expected.trailerAdded) kept.push_back(0x3B);
            ASSERT_EQ(test::readBytes(dir / "pic.gif"), kept) << "write " << failAt;
            ASSERT_FALSE(rig.writerOpenAfter);
            ASSERT_EQ(rig.record.liveSinks, 0) << "write " << failAt;
            ASSERT_EQ(rig.heldAfter, 0u) << "write " << failAt;
        }
        // failureAt has four outcomes but two share their text, so three messages show that
        // creating, compressing and closing were each made to fail.
        EXPECT_EQ(messagesSeen.size(), 3u);
    }
}

TEST(FlashGifFailure, CloseOfTheFileFails) {
    ScratchFolder dir;
    test::writeBytes(dir / "pic.scr", stillScreen());
    RiggedExport rig;
    // All writes succeed here, the trailer included, so the error comes up only when the file is
    // closed. It must still be reported and not pass as a finished export.
    rig.failClose = true;
    EXPECT_EQ(rig.run(dir / "pic.scr"), 1);
    EXPECT_EQ(rig.messages.texts, std::vector<std::string>{"\nCannot close GIF file (Error writing to file)\n"});
    EXPECT_EQ(rig.record.liveSinks, 0);
}

TEST(FlashGifFailure, MemoryRunsOut) {
    struct Case {
        std::size_t failAllocation;  // 1: colour table; 2-4: first frame's tables; 5-7: second frame's
        std::string message;
        std::size_t framesKept;
    };
    // The flashing screen is needed to reach a second frame. Failures 2 to 4 strike during the
    // first frame and keep none, while 5 and 7 come after the first frame was completed.
    const std::vector<Case> cases = {
        {1, "\nCannot create GIF file (Out of memory)\n", 0},
        {2, "\nCannot compress GIF image (Out of memory!)\n", 0},
        {3, "\nCannot compress GIF image (Out of memory!)\n", 0},
        {4, "\nCannot compress GIF image (Out of memory!)\n", 0},
        {5, "\nCannot compress GIF image (Out of memory!)\n", 1},
        {7, "\nCannot compress GIF image (Out of memory!)\n", 1},
    };
    ScratchFolder dir;
    test::writeBytes(dir / "pic.scr", flashingScreen());
    for (const Case& c : cases) {
        RiggedExport rig;
        rig.failAllocation = c.failAllocation;
        EXPECT_EQ(rig.run(dir / "pic.scr"), 1);
        EXPECT_EQ(rig.messages.texts, std::vector<std::string>{c.message}) << c.failAllocation;
        EXPECT_EQ(rig.heldAfter, 0u) << c.failAllocation;
        EXPECT_EQ(rig.record.liveSinks, 0);
        const Bytes kept = test::readBytes(dir / "pic.gif");
        if (c.failAllocation == 1) {
            EXPECT_EQ(kept.size(), 13u);  // signature and screen descriptor only
            continue;
        }
        // The stream was closed with its trailer after the failed frame's code size byte.
        ASSERT_GE(kept.size(), 2u);
        EXPECT_EQ(kept.back(), 0x3B);
        // The failed frame got as far as its descriptor and this one byte, with no image data
        // after it, so the 4 stands directly before the trailer. It is 4 because 16 colours take 4
        // bits.
        EXPECT_EQ(kept[kept.size() - 2], 4) << c.failAllocation;  // minimum code size
        std::size_t descriptors = 0;
        // The search starts at 80, after header, colour table and looping block. A frame opens
        // with an 8-byte control block, hence 0x2C at i + 8, then a 10-byte image descriptor and
        // the code size byte. With the trailer that makes 20 bytes, so the bound i + 19 just
        // admits a failed frame at the end.
        for (std::size_t i = 13 + 48 + 19; i + 19 < kept.size(); ++i)
            if (kept[i] == 0x21 && kept[i + 1] == 0xF9 && kept[i + 8] == 0x2C) ++descriptors;
        // The extra one is the failed frame, whose descriptors were written before its tables were
        // allocated.
        EXPECT_EQ(descriptors, c.framesKept + 1) << c.failAllocation;
    }
}

}  // namespace
}  // namespace blokaro::test
