#include <gtest/gtest.h>

#include <algorithm>

#include "model/edits.h"

namespace blokaro {
namespace {

TEST(ChunkEdits, InvertAndSwap) {
    ChunkImage chunk{};
    invertChunk(chunk);
    EXPECT_TRUE(std::all_of(chunk.begin(), chunk.end(), [](auto b) { return b == 0xFF; }));

    const std::pair<std::uint8_t, std::uint8_t> swaps[] = {{0x1F, 0xF1}, {0x00, 0x00}, {0x77, 0x77}, {0xFF, 0xFF}, {0x3C, 0xC3}};
    for (std::size_t i = 0; i < std::size(swaps); ++i) chunk[i] = swaps[i].first;
    swapChunkHalves(chunk);
    for (std::size_t i = 0; i < std::size(swaps); ++i) EXPECT_EQ(chunk[i], swaps[i].second);

    ChunkImage varied;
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
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x47, 0x78}, {0xC7, 0xF8}, {0x3F, 0x3F}, {0x16, 0x32}};
    screen[100] = 0x5A;
    for (std::size_t i = 0; i < std::size(cases); ++i) screen[6144 + i] = cases[i].first;
    const auto before = screen;
    swapInkPaper(screen);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(screen[6144 + i], cases[i].second);
    EXPECT_EQ(screen[100], 0x5A);
    swapInkPaper(screen);
    EXPECT_EQ(screen, before);
}

}  // namespace
}  // namespace blokaro
