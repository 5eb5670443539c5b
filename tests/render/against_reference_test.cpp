// The table-driven renderers and conversion against plain pixel-by-pixel
// versions of the same rules, on random pictures whose attributes take every
// value: each ink, paper, bright and flash combination.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "model/conversion.h"
#include "render/renderers.h"

namespace blokaro::test {
namespace {

// Works out each pixel alone, from its bitmap bit and the attribute of its 8 x 8 cell. Black-white
// mode replaces the attribute by 7, which is ink 7 on paper 0 without bright.
void referenceScreenPreview(const ScreenImage& screen, PictureMode mode, PreviewImage& out) {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            const std::uint8_t a =
                mode == PictureMode::BlackWhite ? std::uint8_t{7} : screen[attributeOffset(y / 8, x / 8)];
            // The top bit is the leftmost pixel: x = 10 lies in byte 1 of the line and is shifted
            // down by 7 - 2 = 5.
            const bool ink = (screen[lineOffset(y) + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
            out.set(x, y, ink ? inkColor(a) : paperColor(a));
        }
}

// A chunk byte covers 8 x 4 pixels, with the left 4 x 4 block's level in the low half and the
// right one's in the high half. For x = 13, y = 6 the byte is 32 * 1 + 1 = 33, the level its high
// half, and the pixel bit 2 of pattern row 2.
void referenceChunkPreview(const ChunkImage& chunk, const ScreenImage& screen, ChunkColorMode mode, PreviewImage& out) {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            const std::uint8_t v = chunk[static_cast<std::size_t>(32 * (y / 4) + x / 8)];
            const int level = x % 8 < 4 ? v & 15 : v >> 4;
            const bool ink = (DensityPatterns[y % 4][level] >> (3 - x % 4)) & 1;
            // Attribute cells are 8 lines high, so two chunk rows share one.
            const std::uint8_t a = screen[attributeOffset(y / 8, x / 8)];
            const Rgb inkRgb = mode == ChunkColorMode::FromAttributes ? inkColor(a) : Rgb{255, 255, 255};
            const Rgb paperRgb = mode == ChunkColorMode::FromAttributes ? paperColor(a) : Rgb{0, 0, 0};
            out.set(x, y, ink ? inkRgb : paperRgb);
        }
}

// Counts the set pixels of each 4 x 4 block and packs two counts into a byte.
void referenceConversion(const ScreenImage& screen, ChunkImage& chunk, OverflowMode mode) {
    // A count runs from 0 to 16 and only 16 does not fit into four bits: it becomes 15 when
    // clamped, otherwise 16 - 15 = 1.
    const auto stored = [mode](int count) { return count < 16 ? count : mode == OverflowMode::ClampTo15 ? 15 : 1; };
    for (int j = 0; j < ChunkRows; ++j)
        for (int i = 0; i < ChunkByteColumns; ++i) {
            int left = 0, right = 0;
            for (int k = 0; k < 4; ++k) {
                const unsigned b = screen[lineOffset(4 * j + k) + static_cast<std::size_t>(i)];
                left += std::popcount(b >> 4);
                right += std::popcount(b & 15u);
            }
            // Four lines of 0xF1 count 16 on the left and 4 on the right, which gives 0x4F when
            // clamped and 0x41 otherwise.
            chunk[static_cast<std::size_t>(32 * j + i)] = static_cast<std::uint8_t>(stored(right) * 16 + stored(left));
        }
}

// Random bitmaps of several densities, so that full blocks (count 16) and
// empty ones are common; the attributes run through all 256 values in a
// shuffled order, each of them three times a screen.
ScreenImage randomScreen(std::mt19937& random, int density) {
    ScreenImage screen{};
    for (std::size_t i = 0; i < ScreenBitmapSize; ++i) {
        std::uint8_t byte = 0;
        // Each bit is set with a chance of density / 8, so density 0 gives an empty bitmap and 8 a
        // full one.
        for (int bit = 0; bit < 8; ++bit)
            if (static_cast<int>(random() % 8) < density) byte = static_cast<std::uint8_t>(byte | (1 << bit));
        screen[i] = byte;
    }
    std::array<std::uint8_t, ScreenAttributeCount> attributes{};
    // The cast wraps the index at 256, and 768 cells make three full runs.
    for (std::size_t i = 0; i < attributes.size(); ++i) attributes[i] = static_cast<std::uint8_t>(i);
    std::shuffle(attributes.begin(), attributes.end(), random);
    std::copy(attributes.begin(), attributes.end(), screen.begin() + ScreenBitmapSize);
    return screen;
}

TEST(AgainstReference, PreviewsAndConversionOfRandomScreens) {
    std::mt19937 random(2024);
    for (int round = 0; round < 12; ++round) {
        // Twelve rounds take the densities 0 to 8 and then 0 to 2 again. The fixed seed makes a
        // failing round repeatable.
        const ScreenImage screen = randomScreen(random, round % 9);
        for (const PictureMode mode : {PictureMode::Color, PictureMode::BlackWhite}) {
            PreviewImage fast, plain;
            fast.pixels.fill(0x5A);  // every pixel must be written
            renderScreenPreview(screen, mode, fast);
            referenceScreenPreview(screen, mode, plain);
            ASSERT_TRUE(fast == plain) << "screen preview, round " << round;
        }
        for (const OverflowMode mode : {OverflowMode::ClampTo15, OverflowMode::Subtract15}) {
            ChunkImage fast, plain;
            // The prefill shows any byte the conversion leaves unwritten, as the reference writes
            // the whole chunk picture.
            fast.fill(0xA5);
            convertScreenToChunk(screen, fast, true, mode);
            referenceConversion(screen, plain, mode);
            ASSERT_EQ(fast, plain) << "conversion, round " << round;
        }
    }
}

TEST(AgainstReference, ChunkPreviewsOfRandomChunkPictures) {
    std::mt19937 random(99);
    for (int round = 0; round < 8; ++round) {
        // The bitmap is random as well, though the reference reads only the attributes, so a
        // renderer that let the bitmap show through would fail.
        const ScreenImage colours = randomScreen(random, 4);
        ChunkImage chunk{};
        for (auto& byte : chunk) byte = static_cast<std::uint8_t>(random());
        for (const ChunkColorMode mode : {ChunkColorMode::Monochrome, ChunkColorMode::FromAttributes}) {
            PreviewImage fast, plain;
            fast.pixels.fill(0x5A);
            renderChunkPreview(chunk, colours, mode, fast);
            referenceChunkPreview(chunk, colours, mode, plain);
            ASSERT_TRUE(fast == plain) << "chunk preview, round " << round;
        }
    }
}

}  // namespace
}  // namespace blokaro::test
