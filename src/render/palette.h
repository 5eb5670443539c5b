#pragma once
// The preview colours: every channel 0, 192 or 255.
#include <cstdint>

namespace blokaro {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour number bits: 0 blue, 1 red, 2 green.
Rgb displayPalette(int colourNumber, bool bright);
Rgb inkColor(std::uint8_t attribute);
Rgb paperColor(std::uint8_t attribute);

}  // namespace blokaro
