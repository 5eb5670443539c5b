#pragma once
// The 8 x 8 Bayer matrix of both imports' ordered dither: every threshold
// (B + 1/2)/64 once in each 8 x 8 block, the ones of each level of mixture
// spread evenly over it.
#include <array>
#include <cstdint>

namespace blokaro {

using OrderedMatrix = std::array<std::array<std::uint8_t, 8>, 8>;

// Built from the 2 x 2 one: each step puts four copies of 4 M side by side,
// plus 0, 2, 3 and 1.
inline constexpr OrderedMatrix Bayer = [] {
    OrderedMatrix m{};
    const auto at = [&m](int x, int y) -> std::uint8_t& {
        return m[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    for (int size = 1; size < 8; size *= 2)
        for (int y = size - 1; y >= 0; --y)
            for (int x = size - 1; x >= 0; --x) {
                const int base = 4 * at(x, y);
                at(x, y) = static_cast<std::uint8_t>(base);
                at(x + size, y) = static_cast<std::uint8_t>(base + 2);
                at(x, y + size) = static_cast<std::uint8_t>(base + 3);
                at(x + size, y + size) = static_cast<std::uint8_t>(base + 1);
            }
    return m;
}();

// B (0 to 63) at (x, y) of a pattern repeated from the top left corner.
inline constexpr int bayerIndex(int x, int y) {
    return Bayer[static_cast<std::size_t>(y % 8)][static_cast<std::size_t>(x % 8)];
}

}  // namespace blokaro
