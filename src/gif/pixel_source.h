#pragma once
// The pixels of a frame, asked for one at a time in row-major order.
#include <cstdint>
#include <functional>

namespace blokaro {

// Palette index of screen pixel (x, y), below the stream's colour count.
using PixelSource = std::function<std::uint16_t(std::int16_t x, std::int16_t y)>;

// The part of the logical screen a frame covers.
struct FrameRectangle {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

}  // namespace blokaro
