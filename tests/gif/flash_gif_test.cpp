/*
 * Checks the flashing-screen encoder against pixels worked out a second way, straight from the
 * screen layout. Seeded random screens are encoded into memory, the bytes are decoded again, and
 * the decoded frames must match expectedFrame for phase 0 or 1. A screen without flashing cells
 * gives one frame, a flashing one gives two. The failure tests call the encoder's three parts in
 * order, first with a sink that lets everything through and records where each write starts, then
 * with one that fails at a chosen write; the first run is the reference for the second.
 */
#include "gif/flash_gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "failing_allocation.h"
#include "model/screen.h"
#include "test_support.h"

namespace blokaro::test {
namespace {

// Bit 7 of an attribute byte. One cell with it set is enough to make the encoder write two frames
// instead of one.
constexpr std::uint8_t FlashBit = 0x80;

// A screen with random pixels and colours, none of them flashing.
ScreenImage stillScreen(unsigned seed = 1) {
    // The generator's sequence is fixed by the standard, so a seed gives the same screen on each
    // run and a failure can be repeated.
    std::mt19937 random(seed);
    ScreenImage screen{};
    for (auto& b : screen) b = static_cast<std::uint8_t>(random());
    // Only the attribute bytes are masked; in the bitmap the top bit is an ordinary pixel and
    // stays random.
    for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) screen[i] &= 0x7F;
    return screen;
}

// The same with the first cell flashing.
ScreenImage flashingScreen() {
    ScreenImage screen = stillScreen(2);
    screen[ScreenBitmapSize] |= FlashBit;
    return screen;
}

// Where pixel line y starts in the bitmap, worked out from the screen layout
// itself: the third, the scan line in the cell, the character row.
std::size_t lineStart(int y) {
    return static_cast<std::size_t>(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2));
}

// Palette index of pixel (x, y), worked out from the screen layout itself.
std::uint8_t expectedIndex(const ScreenImage& screen, int x, int y, int phase) {
    // The leftmost pixel of a byte is its top bit: x & 7 of 0 tests 0x80, and 7 tests 0x01.
    const bool set = screen[lineStart(y) + static_cast<std::size_t>(x / 8)] & (0x80 >> (x & 7));
    // One attribute byte covers 8 by 8 pixels, 32 to a row. Pixel (60, 30) lies in row 3, column
    // 7, so its byte is number 3 * 32 + 7 = 103.
    const std::uint8_t a =
        screen[ScreenBitmapSize + static_cast<std::size_t>(y / 8) * 32 + static_cast<std::size_t>(x / 8)];
    // Brightness applies to ink and paper alike and moves both to the second half of the palette:
    // ink 2 becomes 10, paper 5 becomes 13.
    const int bright = (a & 0x40) ? 8 : 0;
    int ink = (a & 7) + bright, paper = ((a >> 3) & 7) + bright;
    // Cells without the flash bit look the same in both phases.
    if (phase == 1 && (a & FlashBit)) std::swap(ink, paper);
    return static_cast<std::uint8_t>(set ? ink : paper);
}

// The pixels come out row by row from the top, the order of the decoded frames, although the
// bitmap stores its lines interleaved.
Bytes expectedFrame(const ScreenImage& screen, int phase) {
    Bytes frame(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            frame[static_cast<std::size_t>(y) * ScreenWidth + static_cast<std::size_t>(x)] =
                expectedIndex(screen, x, y, phase);
    return frame;
}

// The check is EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value.
// After a failure the caller still gets whatever bytes were written.
Bytes encoded(const ScreenImage& screen) {
    Bytes bytes;
    MemorySink sink(bytes);
    EXPECT_TRUE(encodeFlashGif(screen, sink));
    return bytes;
}

TEST(FlashGifNaming, OutputNameFromInputName) {
    // The extension is replaced only when it ends the name and is wholly lower or wholly upper
    // case, and the new one takes the same case. Otherwise .gif is appended, as for a mixed-case
    // ending or a .scr that belongs to a directory.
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

TEST(FlashGifNaming, LookupTriesTheNameThenScrThenSCR) {
    struct Case {
        std::set<std::string> present;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {{"pic"}, "pic"},         {{"pic", "pic.scr"}, "pic"},      {{"pic.scr", "pic.SCR"}, "pic.scr"},
        {{"pic.SCR"}, "pic.SCR"}, {{"pic.Scr", "x"}, std::nullopt}, {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        // The callback records each name it is asked for, so the last entry shows where the search
        // ended. When nothing is present that must be pic.SCR, the final candidate.
        const auto found = lookUpScreenFile("pic", [&](const std::string& name) {
            asked.push_back(name);
            return c.present.count(name) != 0;
        });
        EXPECT_EQ(found, c.found);
        // It stops at the first that accepts.
        EXPECT_EQ(asked.back(), found.value_or("pic.SCR"));
    }
}

TEST(FlashGifContent, StillScreenIsOneFrameWithoutExtensions) {
    const ScreenImage screen = stillScreen(3);
    const Bytes bytes = encoded(screen);
    const DecodedGif gif = decodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.version, "GIF87a");
    EXPECT_EQ(gif.width, 256);
    EXPECT_EQ(gif.height, 192);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_FALSE(gif.frames[0].hasControlBlock);
    EXPECT_FALSE(gif.frames[0].hasLoopingBlock);
    EXPECT_EQ(gif.frames[0].pixels, expectedFrame(screen, 0));
    // The colour resolution is 6 bits; the image descriptor follows the colour table directly.
    EXPECT_EQ(bytes[10], 0xD3);
    // 13 bytes of header and 16 colours of 3 bytes put the image separator 0x2C at offset 61.
    EXPECT_EQ(bytes[13 + 48], 0x2C);

    // Sixteen RGB triples, the bright colours eight places after their normal ones: entry 2 is
    // 190, 0, 0 and entry 10 is 255, 0, 0. Black appears twice, at 0 and 8.
    const Bytes palette = {0,   0,   0,   0,   0, 190, 190, 0,   0,   190, 0,   190, 0, 190, 0,   0,
                           190, 190, 190, 190, 0, 170, 170, 170, 0,   0,   0,   0,   0, 255, 255, 0,
                           0,   255, 0,   255, 0, 255, 0,   0,   255, 255, 255, 255, 0, 255, 255, 255};
    EXPECT_EQ(gif.palette, palette);
}

TEST(FlashGifContent, FlashingCellsSwapInkAndPaperInTheSecondFrame) {
    ScreenImage screen = stillScreen(4);
    // Cell (row 3, column 7): bright, ink 2, paper 5, flashing, half its pixels set.
    screen[ScreenBitmapSize + 3 * 32 + 7] = FlashBit | 0x40 | (5 << 3) | 2;
    for (int y = 24; y < 32; ++y) screen[lineStart(y) + 7] = 0xF0;
    // Cell (row 20, column 31): flashing, ink equal to paper.
    screen[ScreenBitmapSize + 20 * 32 + 31] = FlashBit | (6 << 3) | 6;

    const Bytes bytes = encoded(screen);
    const DecodedGif gif = decodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.version, "GIF89a");
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_TRUE(gif.frames[0].hasLoopingBlock);
    for (const auto& frame : gif.frames) {
        EXPECT_TRUE(frame.hasControlBlock);
        // GIF delays count hundredths of a second, so each phase lasts 0.32 s.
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
            const bool inCell = y / 8 == 3 && x / 8 == 7;
            if (!inCell) {
                ASSERT_EQ(gif.frames[0].pixels[at], gif.frames[1].pixels[at]) << x << "," << y;
                continue;
            }
            // The left half is ink, index 2 + 8 = 10, and the right half paper, index 5 + 8 = 13.
            // The second frame has them the other way round.
            const bool ink = x % 8 < 4;
            EXPECT_EQ(gif.frames[0].pixels[at], ink ? 10 : 13) << x << "," << y;
            EXPECT_EQ(gif.frames[1].pixels[at], ink ? 13 : 10) << x << "," << y;
        }
    }
}

TEST(FlashGifContent, IndexedFrameFollowsTheScreenLayout) {
    ScreenImage screen = flashingScreen();
    EXPECT_TRUE(hasFlashingCell(screen));
    auto frame = std::make_unique<IndexedFrame>();
    for (const FlashPhase phase : {FlashPhase::AsStored, FlashPhase::Exchanged}) {
        fillIndexedFrame(screen, phase, *frame);
        // The enumerator's number is passed on as the phase, and expectedIndex exchanges colours
        // only for 1, so Exchanged has to keep that value.
        EXPECT_EQ(Bytes(frame->begin(), frame->end()), expectedFrame(screen, static_cast<int>(phase)));
    }
    // Cell 0 was the only flashing one, so clearing its bit must turn the answer to false.
    screen[ScreenBitmapSize] &= 0x7F;
    EXPECT_FALSE(hasFlashingCell(screen));
}

TEST(FlashGifContent, TheSameScreenGivesTheSameBytes) {
    EXPECT_EQ(encoded(flashingScreen()), encoded(flashingScreen()));
    // Without this an encoder that ignored its input would pass the line above.
    EXPECT_NE(encoded(stillScreen(5)), encoded(stillScreen(6)));
}

// Which part of the stream a write at offset belongs to: 0 head, 1 frames, 2 trailer.
int partAt(std::size_t offset, std::size_t headEnd, std::size_t total) {
    if (offset < headEnd) return 0;
    // The trailer is the single last byte: in a stream of 500 bytes, offset 499 gives 2 and offset
    // 498 gives 1.
    return offset + 1 < total ? 1 : 2;
}

// The parts in order, as a caller that words each part's failure calls them.
std::pair<int, Result<void>> encodeInParts(const ScreenImage& screen, ByteSink& sink) {
    FlashGifEncoder gif(screen, sink);
    if (Result<void> head = gif.writeHead(); !head) return {0, head};
    if (Result<void> frames = gif.writeFrames(); !frames) return {1, frames};
    // Part 2 is returned both for a failed trailer and for full success; the result tells them
    // apart.
    return {2, gif.writeTrailer()};
}

TEST(FlashGifFailure, EveryWriteFailingStopsThePartThatMadeIt) {
    for (const bool animated : {false, true}) {
        const ScreenImage screen = animated ? flashingScreen() : stillScreen();
        Bytes good;
        // With 0 as the number of the failing write, none fails. The run yields the complete
        // stream and the offset of each write.
        FailingSink counting(good, 0);
        ASSERT_TRUE(encodeInParts(screen, counting).second);
        // Header 13, colour table 48 and, for an animation, the 19-byte looping block, so the head
        // ends at 61 or 80.
        const std::size_t headEnd = 13 + 48 + (animated ? 19 : 0);
        std::set<int> partsSeen;
        for (std::size_t failAt = 1; failAt <= counting.offsets.size(); ++failAt) {
            Bytes bytes;
            FailingSink sink(bytes, failAt, ENOSPC);
            const auto [part, result] = encodeInParts(screen, sink);
            ASSERT_FALSE(result) << "write " << failAt;
            EXPECT_EQ(result.failure().what, Failed::Writing);
            EXPECT_EQ(result.failure().error, ENOSPC);
            // Writes are numbered from 1 and the offsets stored from 0, hence the - 1.
            const std::size_t offset = counting.offsets[failAt - 1];
            ASSERT_EQ(part, partAt(offset, headEnd, good.size())) << "write " << failAt;
            partsSeen.insert(part);
            // A count above failAt would mean that the encoder went on writing after the failure.
            EXPECT_EQ(sink.offsets.size(), failAt);
            EXPECT_EQ(bytes, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(offset)));
        }
        // Makes sure that the loop reached head, frames and trailer, and did not pass on one part
        // alone.
        EXPECT_EQ(partsSeen.size(), 3u);
    }
}

TEST(FlashGifFailure, NoMemoryStopsTheFrames) {
    // Allocation 1 is the frame of indices, 2 the code table of the first frame.
    for (const std::size_t failing : {1u, 2u}) {
        Bytes bytes;
        MemorySink sink(bytes);
        FailingAllocations noMemory(failing);
        const auto [part, result] = encodeInParts(flashingScreen(), sink);
        ASSERT_FALSE(result) << failing;
        EXPECT_EQ(part, 1) << failing;
        EXPECT_EQ(result.failure().what, Failed::Memory);
        // The count stops at the refused allocation, so no further one was tried after it.
        EXPECT_EQ(noMemory.count(), failing);
    }
}

}  // namespace
}  // namespace blokaro::test
