// The pattern tables are what to-screen draws: every packed byte's four
// screen bytes, and the nibble tables they are made of.
#include <gtest/gtest.h>

#include "codedata/pattern_tables.h"
#include "model/chunk.h"

namespace blokaro::test {
namespace {

TEST(PatternTables, PairsAreToScreensBytesAndTheNibbleTablesCombineToThem) {
    const auto tables = patternTables();
    const std::uint8_t* left = tables.data();
    const std::uint8_t* right = left + PatternNibbleTableSize;
    const std::uint8_t* pairs = right + PatternNibbleTableSize;
    for (unsigned v = 0; v < 256; ++v) {
        ChunkImage chunk{};
        chunk[0] = static_cast<std::uint8_t>(v);  // the top-left byte: screen lines 0-3, byte 0
        std::array<std::uint8_t, ScreenBitmapSize> bitmap{};
        chunkToScreenBitmap(chunk, bitmap.data());
        for (unsigned k = 0; k < 4; ++k) {
            EXPECT_EQ(pairs[4 * v + k], bitmap[lineOffset(static_cast<int>(k))]) << "byte " << v << " line " << k;
            EXPECT_EQ(pairs[4 * v + k], left[4 * (v & 15) + k] | right[4 * (v >> 4) + k]) << v << " " << k;
        }
    }
    for (unsigned i = 0; i < PatternNibbleTableSize; ++i) {
        EXPECT_EQ(left[i] & 0x0F, 0) << i;
        EXPECT_EQ(left[i] >> 4, right[i]) << i;
    }
    // Level L lights L + 1 of its 16 pixels (level 0 none).
    for (unsigned level = 0; level < 16; ++level) {
        int lit = 0;
        for (unsigned k = 0; k < 4; ++k) lit += __builtin_popcount(right[4 * level + k]);
        EXPECT_EQ(lit, level == 0 ? 0 : static_cast<int>(level) + 1) << level;
    }
}

}  // namespace
}  // namespace blokaro::test
