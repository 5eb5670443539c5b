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

// Walks down the screen with the high/low byte counters the hardware layout implies.
LineOffsetTable buildLineOffsetTable();

inline constexpr std::size_t attributeOffset(int row, int column) {
    return ScreenBitmapSize + static_cast<std::size_t>(row) * 32 + static_cast<std::size_t>(column);
}

inline constexpr int inkOf(std::uint8_t a) { return a & 7; }
inline constexpr int paperOf(std::uint8_t a) { return (a >> 3) & 7; }
inline constexpr bool brightOf(std::uint8_t a) { return (a >> 6) & 1; }
inline constexpr bool flashOf(std::uint8_t a) { return a >> 7; }

}  // namespace blokaro
