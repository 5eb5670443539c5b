/*
 * Holds a picture in one flat byte array without padding between rows. Pixel access goes through
 * row, so the layout is computed in one place.
 */
#pragma once
// A 256 x 192 24-bit picture: rows top to bottom, each pixel red, green, blue.
#include <array>
#include <cstddef>
#include <cstdint>

#include "render/palette.h"

namespace blokaro {

struct PreviewImage {
    static constexpr int Width = 256;
    static constexpr int Height = 192;
    static constexpr std::size_t RowBytes = Width * 3;

    std::array<std::uint8_t, RowBytes * Height> pixels{};  // created black

    // y must be 0 to 191; it is not checked.
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * RowBytes; }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * RowBytes; }

    void set(int x, int y, Rgb c) {
        // Pixel (10, 2) starts at byte 2 * 768 + 30 = 1566.
        std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    Rgb at(int x, int y) const {
        const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
        return {p[0], p[1], p[2]};
    }
    friend bool operator==(const PreviewImage&, const PreviewImage&) = default;
};

}  // namespace blokaro
