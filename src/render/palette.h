#pragma once
// The preview colours: every channel 0, 192 or 255.
#include <cstdint>

#include "model/screen.h"

namespace blokaro {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour number bits: 0 blue, 1 red, 2 green. Known to the compiler, so the
// renderers' tables are built from these very colours.
constexpr Rgb displayPalette(int colourNumber, bool bright) {
    const std::uint8_t on = bright ? 255 : 192;
    return {static_cast<std::uint8_t>(colourNumber & 2 ? on : 0), static_cast<std::uint8_t>(colourNumber & 4 ? on : 0),
            static_cast<std::uint8_t>(colourNumber & 1 ? on : 0)};
}
constexpr Rgb inkColor(std::uint8_t attribute) { return displayPalette(inkOf(attribute), brightOf(attribute)); }
constexpr Rgb paperColor(std::uint8_t attribute) { return displayPalette(paperOf(attribute), brightOf(attribute)); }

}  // namespace blokaro
