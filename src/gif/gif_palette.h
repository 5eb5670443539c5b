#pragma once
// The 16 colours of an exported screen at 6-bit precision; index = colour
// number + 8 x bright. Normal white is deliberately dimmer than the other
// normal colours.
#include <array>
#include <cstdint>

namespace blokaro {

struct GifColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

inline constexpr int GifPaletteResolution = 6;

inline constexpr std::array<GifColour, 16> GifPalette = {{
    {0, 0, 0},
    {0, 0, 47},
    {47, 0, 0},
    {47, 0, 47},
    {0, 47, 0},
    {0, 47, 47},
    {47, 47, 0},
    {42, 42, 42},
    {0, 0, 0},
    {0, 0, 63},
    {63, 0, 0},
    {63, 0, 63},
    {0, 63, 0},
    {0, 63, 63},
    {63, 63, 0},
    {63, 63, 63},
}};

}  // namespace blokaro
