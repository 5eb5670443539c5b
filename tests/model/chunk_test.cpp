/*
 * Checks how chunk pictures, which keep two 4x4-pixel cells in each byte, are drawn into Spectrum
 * screen memory. The first tests read the pattern tables alone, the next ones the bitmap drawn
 * from them, and the last one the whole image with its attributes. Several outputs are filled with
 * a marker byte beforehand, so that a byte wrongly skipped or wrongly written shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "model/chunk.h"

namespace blokaro::test {
namespace {

// Bit 7 is the leftmost pixel: x = 11 reads byte 1 of the line with mask 0x80 >> 3 = 0x10.
bool pixelSet(const ScreenImage& s, int x, int y) {
    return s[lineOffset(y) + static_cast<std::size_t>(x >> 3)] & (0x80 >> (x & 7));
}

TEST(PatternRowTable, SampleEntries) {
    struct Case {
        std::size_t k, v;
        int expected;
    };
    // The low nibble is the left cell, which takes the high half of the screen byte, so 0x0F gives
    // 0xF0.
    const Case cases[] = {{0, 0x01, 0x10}, {0, 0x10, 0x01}, {2, 0x01, 0x40}, {0, 0x0F, 0xF0},
                          {0, 0xF0, 0x0F}, {1, 0x9C, 0xBA}, {3, 0x5D, 0xE8}};
    for (auto c : cases) EXPECT_EQ(PatternRowTable[c.k][c.v], c.expected) << c.k << "," << c.v;
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(PatternRowTable[k][0x00], 0x00);
        EXPECT_EQ(PatternRowTable[k][0xFF], 0xFF);
    }
}

TEST(DensityPatterns, LevelLDrawsLPlusOnePixelsAndNeverOne) {
    for (int level = 0; level < 16; ++level) {
        int count = 0;
        for (int k = 0; k < 4; ++k) count += std::popcount(static_cast<unsigned>(DensityPatterns[k][level]));
        EXPECT_EQ(count, level == 0 ? 0 : level + 1) << "level " << level;
    }
}

TEST(ChunkToScreenBitmap, UniformPictures) {
    ChunkImage chunk{};
    ScreenImage out;
    out.fill(0xAA);
    chunkToScreenBitmap(chunk, out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 6144, [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(out.begin() + 6144, out.end(), [](auto b) { return b == 0xAA; })) << "attributes untouched";
    chunk.fill(0xFF);
    chunkToScreenBitmap(chunk, out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 6144, [](auto b) { return b == 0xFF; }));
}

TEST(ChunkToScreenBitmap, SingleLevelOneCell) {
    ChunkImage chunk{};
    ScreenImage out{};
    chunk[0] = 0x01;
    chunkToScreenBitmap(chunk, out.data());
    EXPECT_EQ(out[0], 0x10);
    EXPECT_EQ(out[512], 0x40);
    EXPECT_EQ(std::count_if(out.begin(), out.begin() + 6144, [](auto b) { return b != 0; }), 2);
    EXPECT_TRUE(pixelSet(out, 3, 0));
    EXPECT_TRUE(pixelSet(out, 1, 2));

    // The output is not cleared in between, so this draw must itself erase the left cell's pixels.
    chunk[0] = 0x10;
    chunkToScreenBitmap(chunk, out.data());
    EXPECT_TRUE(pixelSet(out, 7, 0));
    EXPECT_TRUE(pixelSet(out, 5, 2));
    EXPECT_FALSE(pixelSet(out, 3, 0));
}

TEST(ChunkToScreenImage, AttributesFromFlag) {
    ChunkImage chunk{};
    chunk[1535] = 0x5D;
    ScreenImage screen = newScreenImage();
    for (std::size_t i = 6144; i < 6912; ++i) screen[i] = static_cast<std::uint8_t>(i * 7);
    const ScreenImage before = screen;
    ScreenImage out;

    out.fill(0x33);
    chunkToScreenImage(chunk, screen, false, out);
    EXPECT_TRUE(std::all_of(out.begin() + 6144, out.end(), [](auto b) { return b == 71; }));
    EXPECT_EQ(out[ScreenLineOffsets[191] + 31u], PatternRowTable[3][0x5D]);

    out.fill(0x33);
    chunkToScreenImage(chunk, screen, true, out);
    EXPECT_TRUE(std::equal(out.begin() + 6144, out.end(), screen.begin() + 6144));
    EXPECT_EQ(screen, before);
}

}  // namespace
}  // namespace blokaro::test
