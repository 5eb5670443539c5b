/*
 * Checks the Spectrum screen layout that the other picture code relies on: the order of the bitmap
 * lines, the contents of a new screen and the fields of an attribute byte. The line table is
 * tested against known entries, then against a formula, and finally for gaps and repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/screen.h"

namespace blokaro::test {
namespace {

TEST(LineOffsetTable, KnownLines) {
    const auto lines = buildLineOffsetTable();
    const std::pair<int, int> expected[] = {{0, 0},     {1, 256},   {7, 1792},  {8, 32},     {9, 288},    {56, 224},
                                            {63, 2016}, {64, 2048}, {65, 2304}, {127, 4064}, {128, 4096}, {191, 6112}};
    for (auto [y, offset] : expected) EXPECT_EQ(lines[static_cast<std::size_t>(y)], offset) << "line " << y;
}

TEST(LineOffsetTable, WalkEqualsClosedFormAndCoversEveryLineOnce) {
    const auto lines = buildLineOffsetTable();
    for (int y = 0; y < 192; ++y)
        EXPECT_EQ(lines[static_cast<std::size_t>(y)], 2048 * (y / 64) + 256 * (y % 8) + 32 * ((y / 8) % 8));
    // Once sorted, the offsets must be the multiples of 32 from 0 to 6112, so no two lines share
    // memory.
    auto sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 192; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], 32 * i);
}

TEST(ScreenImage, StartsBlankWithDefaultAttributes) {
    const auto screen = newScreenImage();
    EXPECT_TRUE(std::all_of(screen.begin(), screen.begin() + 6144, [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(screen.begin() + 6144, screen.end(), [](auto b) { return b == 71; }));
    EXPECT_EQ(attributeOffset(23, 31), 6911u);
}

TEST(AttributeByte, Fields) {
    EXPECT_EQ(inkOf(DefaultAttribute), 7);
    EXPECT_EQ(paperOf(DefaultAttribute), 0);
    EXPECT_TRUE(brightOf(DefaultAttribute));
    EXPECT_FALSE(flashOf(DefaultAttribute));
    // 0xB9 is binary 10 111 001: flash on, bright off, paper 7, ink 1.
    EXPECT_EQ(inkOf(0xB9), 1);
    EXPECT_EQ(paperOf(0xB9), 7);
    EXPECT_FALSE(brightOf(0xB9));
    EXPECT_TRUE(flashOf(0xB9));
}

}  // namespace
}  // namespace blokaro::test
