/*
 * Decodes sRGB channels to linear light and tabulates their weighted shares once, on the first
 * call, for every later caller.
 */
#include "levels/tone.h"

#include <cmath>

namespace blokaro {

double linearFromSrgb(std::uint8_t channel) {
    const double c = channel / 255.0;
    // Channel 10 (0.0392) takes the straight segment, 11 (0.0431) the power.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

const ToneTables& toneTables() {
    static const ToneTables tables = [] {
        ToneTables t{};
        for (std::size_t c = 0; c < 256; ++c) {
            const double linear = linearFromSrgb(static_cast<std::uint8_t>(c));
            t.red[c] = 0.2126 * linear;
            t.green[c] = 0.7152 * linear;
            t.blue[c] = 0.0722 * linear;
            t.alpha[c] = static_cast<double>(c) / 255.0;
        }
        return t;
    }();
    return tables;
}

}  // namespace blokaro
