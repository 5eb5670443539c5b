/*
 * Checks the in-place edits of chunk and screen pictures. Inverting and swapping are compared with
 * known bytes and then applied twice, which must bring the picture back. The optimizer may change
 * stored bytes but not what is seen, so its result is judged by rendering the screen before and
 * after, and then by exact bytes for each kind of cell.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/edits.h"
#include "render/renderers.h"

#include <random>

namespace blokaro::test {
namespace {

TEST(ChunkEdits, InvertAndSwap) {
    ChunkImage chunk{};
    invertChunk(chunk);
    EXPECT_TRUE(std::all_of(chunk.begin(), chunk.end(), [](auto b) { return b == 0xFF; }));

    // Each pair is a byte before and after its nibbles change places; equal nibbles must come
    // through unchanged.
    const std::pair<std::uint8_t, std::uint8_t> swaps[] = {
        {0x1F, 0xF1}, {0x00, 0x00}, {0x77, 0x77}, {0xFF, 0xFF}, {0x3C, 0xC3}};
    for (std::size_t i = 0; i < std::size(swaps); ++i) chunk[i] = swaps[i].first;
    swapChunkHalves(chunk);
    for (std::size_t i = 0; i < std::size(swaps); ++i) EXPECT_EQ(chunk[i], swaps[i].second);

    ChunkImage varied;
    // Multiplying by 13 gives bytes with differing nibbles, so a swap or inversion that did
    // nothing would be seen.
    for (std::size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<std::uint8_t>(i * 13);
    auto copy = varied;
    invertChunk(copy);
    EXPECT_EQ(copy[5], static_cast<std::uint8_t>(~varied[5]));
    invertChunk(copy);
    swapChunkHalves(copy);
    swapChunkHalves(copy);
    EXPECT_EQ(copy, varied);
}

TEST(ScreenEdits, InvertBitmapKeepsAttributes) {
    ScreenImage screen = newScreenImage();
    invertBitmap(screen);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.begin() + 6144, [](auto b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(screen.begin() + 6144, screen.end(), [](auto b) { return b == 71; }));
    invertBitmap(screen);
    EXPECT_EQ(screen, newScreenImage());
}

TEST(ScreenEdits, SwapInkPaperKeepsBitmapBrightAndFlash) {
    ScreenImage screen{};
    // Ink is bits 0-2 and paper bits 3-5: 0x16 is paper 2 with ink 6 and becomes paper 6 with ink
    // 2, 0x32. Bits 6 and 7 stay, as 0xC7 to 0xF8 shows.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x47, 0x78}, {0xC7, 0xF8}, {0x3F, 0x3F}, {0x16, 0x32}};
    // A bitmap byte that must survive, since only the attributes are to change.
    screen[100] = 0x5A;
    for (std::size_t i = 0; i < std::size(cases); ++i) screen[6144 + i] = cases[i].first;
    const auto before = screen;
    swapInkPaper(screen);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(screen[6144 + i], cases[i].second);
    EXPECT_EQ(screen[100], 0x5A);
    swapInkPaper(screen);
    EXPECT_EQ(screen, before);
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Attributes are
// random too, which mixes cells with paper above, below and equal to ink.
ScreenImage randomScreen(unsigned seed) {
    std::mt19937 random(seed);
    ScreenImage screen;
    for (auto& b : screen) b = static_cast<std::uint8_t>(random());
    return screen;
}

TEST(Optimize, LooksTheSameAndLeavesNoPaperBrighterThanInk) {
    for (unsigned seed : {1u, 2u, 3u}) {
        ScreenImage screen = randomScreen(seed);
        PreviewImage before, after;
        renderScreenPreview(screen, PictureMode::Color, before);
        optimizeScreen(screen);
        renderScreenPreview(screen, PictureMode::Color, after);
        EXPECT_EQ(before, after);
        for (std::size_t i = 6144; i < 6912; ++i) EXPECT_LE(paperOf(screen[i]), inkOf(screen[i])) << i;

        // One pass must reach the final form: no cell may be swapped back or changed again by the
        // next.
        const ScreenImage once = screen;
        optimizeScreen(screen);
        EXPECT_EQ(screen, once) << "a second pass changes nothing";
    }
}

TEST(Optimize, CellRules) {
    ScreenImage screen = newScreenImage();
    // Sets one attribute and the eight bitmap lines of a cell in the top character row, giving
    // each line the same bits.
    auto fillCell = [&](int column, std::uint8_t attribute, std::uint8_t bits) {
        screen[attributeOffset(0, column)] = attribute;
        for (int y = 0; y < 8; ++y) screen[lineOffset(y) + static_cast<std::size_t>(column)] = bits;
    };
    // One line stands for the whole cell, since fillCell made its eight lines alike.
    auto cellByte = [&](int column) { return screen[ScreenLineOffsets[3] + static_cast<std::size_t>(column)]; };
    fillCell(0, 0xF8 | 0, 0x81);  // flash, bright, white paper, black ink: swapped and inverted
    fillCell(1, 0x12, 0x81);      // paper 2 == ink 2: one colour, pixels cleared
    fillCell(2, 0x0E, 0x81);      // paper 1 below ink 6: stays
    optimizeScreen(screen);
    // Paper 7 and ink 0 trade places while flash and bright stay, so 0xF8 becomes 0xC7; the pixels
    // 0x81 become 0x7E to keep the picture the same.
    EXPECT_EQ(screen[attributeOffset(0, 0)], 0xC7);
    EXPECT_EQ(cellByte(0), 0x7E);
    EXPECT_EQ(screen[attributeOffset(0, 1)], 0x12);
    EXPECT_EQ(cellByte(1), 0x00);
    EXPECT_EQ(screen[attributeOffset(0, 2)], 0x0E);
    EXPECT_EQ(cellByte(2), 0x81);
    EXPECT_EQ(screen[ScreenLineOffsets[8]], 0) << "the next character row is untouched";
}

}  // namespace
}  // namespace blokaro::test
