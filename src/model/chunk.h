#pragma once
// The 64 x 48 chunk picture: 16 density levels per 4 x 4 cell, two cells a
// byte with the left cell in the low nibble.
#include <array>
#include <cstddef>
#include <cstdint>

#include "model/screen.h"

namespace blokaro {

inline constexpr std::size_t ChunkImageSize = 1536;
inline constexpr int ChunkRows = 48;
inline constexpr int ChunkByteColumns = 32;

using ChunkImage = std::array<std::uint8_t, ChunkImageSize>;

// 4-bit dither pattern of each level, per pattern line; bit 3 is the leftmost pixel.
inline constexpr std::uint8_t DensityPatterns[4][16] = {
    {0x0, 0x1, 0x5, 0x5, 0x5, 0x5, 0x5, 0x5, 0xD, 0x7, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF},
    {0x0, 0x0, 0x0, 0x0, 0x2, 0x2, 0xA, 0xA, 0xA, 0xA, 0xA, 0xA, 0xB, 0xB, 0xF, 0xF},
    {0x0, 0x4, 0x4, 0x5, 0x5, 0x5, 0x5, 0x5, 0x5, 0xD, 0xD, 0xF, 0xF, 0xF, 0xF, 0xF},
    {0x0, 0x0, 0x0, 0x0, 0x0, 0x8, 0x8, 0xA, 0xA, 0xA, 0xA, 0xA, 0xA, 0xE, 0xE, 0xF},
};

using PatternRow = std::array<std::uint8_t, 256>;

// Bitmap byte for pattern line k of the two cells of chunk byte v: the left
// cell (low nibble) supplies the high four pixels.
inline constexpr std::array<PatternRow, 4> PatternRowTable = [] {
    std::array<PatternRow, 4> table{};
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t v = 0; v < 256; ++v)
            table[k][v] = static_cast<std::uint8_t>((DensityPatterns[k][v & 15] << 4) | DensityPatterns[k][v >> 4]);
    return table;
}();

// Overwrites every byte of the 6144-byte bitmap with the dithered chunk picture.
void chunkToScreenBitmap(const ChunkImage& chunk, std::uint8_t* bitmap);

// The screen that "Save chunk as" writes: the dithered bitmap with the
// screen's attributes (takeColours) or DefaultAttribute everywhere.
void chunkToScreenImage(const ChunkImage& chunk, const ScreenImage& screen, bool takeColours, ScreenImage& out);

}  // namespace blokaro
