#pragma once
// Colours in linear light and in CIELAB (D65 white), and the fifteen
// colours of the screen preview in both.
#include <array>
#include <cstdint>

#include "render/palette.h"

namespace blokaro {

// Linear-light sRGB, each channel 0 to 1 for colours in the gamut.
struct Linear {
    float r = 0, g = 0, b = 0;
};

struct Lab {
    float l = 0, a = 0, b = 0;
};

// The 256 decoded values of an 8-bit sRGB channel.
const std::array<float, 256>& linearTable();
inline float linearOf(std::uint8_t srgb) { return linearTable()[srgb]; }

// CIELAB of a linear colour in double precision, for the error measure.
Lab labOf(const Linear& colour);

// The same from a table of the cube-root curve with linear steps between its
// entries (within 0.01 of labOf), for the conversion's inner loops. The colour is
// clamped to the gamut first.
Lab fastLabOf(const Linear& colour);

inline float squaredDistance(const Lab& x, const Lab& y) {
    const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

// The preview's distinct colours: black, then the seven of each brightness.
// Index 0 is black, 1 to 7 colour numbers 1 to 7 normal, 8 to 14 the same bright.
inline constexpr int PreviewColourCount = 15;
constexpr int previewColourIndex(int colourNumber, bool bright) {
    return colourNumber == 0 ? 0 : colourNumber + (bright ? 7 : 0);
}
constexpr Rgb previewColour(int index) {
    return index == 0 ? displayPalette(0, false) : displayPalette(index > 7 ? index - 7 : index, index > 7);
}

struct PreviewColours {
    std::array<Linear, PreviewColourCount> linear;
    std::array<Lab, PreviewColourCount> lab;      // labOf
    std::array<Lab, PreviewColourCount> fastLab;  // fastLabOf, to compare with fastLabOf values
};
const PreviewColours& previewColours();

}  // namespace blokaro
