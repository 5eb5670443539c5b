/*
 * Turns the ink or paper number of an attribute into a preview colour, one number bit per channel,
 * with the bright bit choosing the level.
 */
#include "render/palette.h"

#include "model/screen.h"

namespace blokaro {

Rgb displayPalette(int colourNumber, bool bright) {
    // Number 6 without bright gives 192, 192, 0.
    const std::uint8_t on = bright ? 255 : 192;
    return {static_cast<std::uint8_t>(colourNumber & 2 ? on : 0), static_cast<std::uint8_t>(colourNumber & 4 ? on : 0),
            static_cast<std::uint8_t>(colourNumber & 1 ? on : 0)};
}

Rgb inkColor(std::uint8_t attribute) { return displayPalette(inkOf(attribute), brightOf(attribute)); }

Rgb paperColor(std::uint8_t attribute) { return displayPalette(paperOf(attribute), brightOf(attribute)); }

}  // namespace blokaro
