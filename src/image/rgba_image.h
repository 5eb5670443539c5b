#pragma once
// A decoded picture: 8-bit red, green, blue and alpha per pixel, rows top to
// bottom without padding.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace blokaro {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width x height x 4

    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * 4; }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * rowBytes(); }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * rowBytes(); }
};

}  // namespace blokaro
