#pragma once
// The Spectrum's 6912-byte display memory: an interleaved 256 x 192 bitmap
// followed by one attribute byte per 8 x 8 cell.
#include <array>
#include <cstddef>
#include <cstdint>

namespace blokaro {

inline constexpr std::size_t ScreenBitmapSize = 6144;
inline constexpr std::size_t ScreenAttributeCount = 768;
inline constexpr std::size_t ScreenImageSize = ScreenBitmapSize + ScreenAttributeCount;
inline constexpr std::uint8_t DefaultAttribute = 71;  // bright white ink on black paper
inline constexpr int ScreenWidth = 256;
inline constexpr int ScreenHeight = 192;

using ScreenImage = std::array<std::uint8_t, ScreenImageSize>;

// Offset of each pixel line's first byte within the bitmap.
using LineOffsetTable = std::array<std::uint16_t, ScreenHeight>;

// Bitmap all clear, every attribute DefaultAttribute: the start-up screen.
ScreenImage newScreenImage();

// Walks down the screen with the high/low byte counters the hardware layout
// implies: line y starts at 2048 (y / 64) + 256 (y % 8) + 32 ((y / 8) % 8).
constexpr LineOffsetTable buildLineOffsetTable() {
    LineOffsetTable table{};
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    for (std::size_t y = 0; y < table.size(); ++y) {
        table[y] = static_cast<std::uint16_t>(high * 256 + low);
        ++high;
        if (high % 8 == 0) {
            const unsigned oldLow = low;
            low = static_cast<std::uint8_t>(low + 32);
            // No carry: the next character row is in the same third, so go
            // back to its scan line 0. On a carry high already starts the next third.
            if (oldLow + 32 < 256) high = static_cast<std::uint8_t>(high - 8);
        }
    }
    return table;
}

// The one table for every part that walks pixel lines, built by the compiler.
inline constexpr LineOffsetTable ScreenLineOffsets = buildLineOffsetTable();

// Offset of pixel line y (0 to 191) within the bitmap.
constexpr std::size_t lineOffset(int y) { return ScreenLineOffsets[static_cast<std::size_t>(y)]; }

inline constexpr std::size_t attributeOffset(int row, int column) {
    return ScreenBitmapSize + static_cast<std::size_t>(row) * 32 + static_cast<std::size_t>(column);
}

inline constexpr int inkOf(std::uint8_t a) { return a & 7; }
inline constexpr int paperOf(std::uint8_t a) { return (a >> 3) & 7; }
inline constexpr bool brightOf(std::uint8_t a) { return (a >> 6) & 1; }
inline constexpr bool flashOf(std::uint8_t a) { return a >> 7; }

// The attribute with ink and paper traded; bright and flash stay.
inline constexpr std::uint8_t inkPaperSwapped(std::uint8_t a) {
    return static_cast<std::uint8_t>((a & 0xC0) | (inkOf(a) << 3) | paperOf(a));
}

}  // namespace blokaro
