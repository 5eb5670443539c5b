/*
 * Checks the way back from screen bitmap to chunk levels, where the level of a cell is the number
 * of pixels set in its 4x4 square. Sixteen pixels do not fit in a nibble, so most tests run the
 * conversion in both overflow modes. Each test draws into the fixture's screen and reads a fresh
 * result from converted(), except the one for the disabled conversion, which calls
 * convertScreenToChunk itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/chunk.h"
#include "model/conversion.h"

namespace blokaro::test {
namespace {

class Conversion : public ::testing::Test {
protected:
    ScreenImage screen = newScreenImage();
    ChunkImage chunk{};

    void setPixel(int x, int y) {
        screen[lineOffset(y) + static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    ChunkImage converted(OverflowMode mode) {
        ChunkImage out;
        // The marker makes a byte that the conversion fails to write differ from the expected
        // value.
        out.fill(0x5A);
        convertScreenToChunk(screen, out, true, mode);
        return out;
    }
    static bool allEqual(const ChunkImage& c, std::uint8_t v) {
        return std::all_of(c.begin(), c.end(), [v](auto b) { return b == v; });
    }
};

TEST_F(Conversion, BlankScreenWhateverTheAttributes) {
    for (std::size_t i = 6144; i < 6912; ++i) screen[i] = 0xFF;
    EXPECT_TRUE(allEqual(converted(OverflowMode::ClampTo15), 0));
}

TEST_F(Conversion, FullScreenOverflowsByMode) {
    std::fill(screen.begin(), screen.begin() + 6144, 0xFF);
    EXPECT_TRUE(allEqual(converted(OverflowMode::ClampTo15), 0xFF));
    // A full cell counts 16: clamping gives 15 and subtracting gives 16 - 15 = 1, hence 0x11 for
    // the pair.
    EXPECT_TRUE(allEqual(converted(OverflowMode::Subtract15), 0x11));
}

TEST_F(Conversion, FullLeftBlockOnly) {
    for (int k = 0; k < 4; ++k) screen[lineOffset(k)] = 0xF0;
    EXPECT_EQ(converted(OverflowMode::ClampTo15)[0], 0x0F);
    EXPECT_EQ(converted(OverflowMode::Subtract15)[0], 0x01);
}

TEST_F(Conversion, SinglePixelsLandInTheirNibble) {
    struct Case {
        int x, y;
        std::size_t index;
        std::uint8_t value;
    };
    // The index is y / 4 * 32 + x / 8, so (7, 191) gives 47 * 32 + 0 = 1504; x & 4 picks the high
    // nibble.
    const Case cases[] = {{0, 0, 0, 0x01}, {4, 0, 0, 0x10}, {7, 191, 1504, 0x10}, {255, 0, 31, 0x10}, {8, 4, 33, 0x01}};
    for (auto c : cases) {
        screen = newScreenImage();
        setPixel(c.x, c.y);
        const auto out = converted(OverflowMode::ClampTo15);
        EXPECT_EQ(out[c.index], c.value) << c.x << "," << c.y;
        // All other bytes must be zero, so the pixel is counted once and in one place.
        EXPECT_EQ(std::count(out.begin(), out.end(), 0), 1535);
    }
}

TEST_F(Conversion, FifteenPixelsStayFifteenInBothModes) {
    // Fills three rows of the cell and three pixels of the fourth, leaving out (3, 3): the largest
    // count that needs no overflow handling.
    for (int i = 0; i < 15; ++i) setPixel(i % 4, i / 4);
    EXPECT_EQ(converted(OverflowMode::ClampTo15)[0], 0x0F);
    EXPECT_EQ(converted(OverflowMode::Subtract15)[0], 0x0F);
}

TEST_F(Conversion, DisabledLeavesChunkUntouched) {
    std::fill(screen.begin(), screen.begin() + 6144, 0xFF);
    chunk.fill(0x42);
    convertScreenToChunk(screen, chunk, false, OverflowMode::ClampTo15);
    EXPECT_TRUE(allEqual(chunk, 0x42));
}

TEST_F(Conversion, DitheredChunkCountsOneMorePixelPerLevel) {
    // The index wraps at 256, so every pair of levels occurs, six times over.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i);
    chunkToScreenBitmap(chunk, screen.data());
    auto expectedLevel = [](int level, OverflowMode mode) {
        if (level == 0) return 0;
        // Level 15 is drawn with all 16 pixels, so it alone depends on the mode; level 14 gives 15
        // pixels and stays 15 in both.
        if (level == 15) return mode == OverflowMode::ClampTo15 ? 15 : 1;
        return level + 1;
    };
    for (auto mode : {OverflowMode::ClampTo15, OverflowMode::Subtract15}) {
        const auto out = converted(mode);
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            EXPECT_EQ(out[i] & 15, expectedLevel(chunk[i] & 15, mode)) << i;
            EXPECT_EQ(out[i] >> 4, expectedLevel(chunk[i] >> 4, mode)) << i;
        }
    }
}

}  // namespace
}  // namespace blokaro::test
