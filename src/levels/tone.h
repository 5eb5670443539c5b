#pragma once
// The light of a decoded pixel: its 8-bit sRGB channels decoded to linear
// light, composited over black by its alpha, weighed into the luminance
// Y = 0.2126 R + 0.7152 G + 0.0722 B.
#include <array>
#include <cstdint>

namespace blokaro {

// c/255 <= 0.04045 gives (c/255)/12.92, else ((c/255 + 0.055)/1.055)^2.4.
double linearFromSrgb(std::uint8_t channel);

// Tables for the inner loops: each channel's share of Y, and alpha/255.
struct ToneTables {
    std::array<double, 256> red, green, blue, alpha;
};
const ToneTables& toneTables();

// Y of one RGBA pixel. Over black, alpha scales every linear channel alike,
// so it scales their weighted sum.
inline double luminanceOf(const std::uint8_t* rgba, const ToneTables& t = toneTables()) {
    return (t.red[rgba[0]] + t.green[rgba[1]] + t.blue[rgba[2]]) * t.alpha[rgba[3]];
}

}  // namespace blokaro
