/*
 * Widens a brightness range over successive frames and maps cells through it in place, stretch
 * before gamma.
 */
#include "levels/tone_curve.h"

#include <algorithm>
#include <cmath>

namespace blokaro {

void BrightnessRange::include(const CellBrightness& cells) {
    const auto [low, high] = std::minmax_element(cells.begin(), cells.end());
    darkest = std::min(darkest, *low);
    brightest = std::max(brightest, *high);
}

void applyToneCurve(const ToneCurve& curve, CellBrightness& cells) {
    if (curve.leavesAsIs()) return;
    // A range that has seen no cells runs from +infinity to -infinity and fails this test, as does
    // a single value, whose span of 0 would be the divisor.
    if (curve.stretch && curve.stretch->brightest > curve.stretch->darkest) {
        const double darkest = curve.stretch->darkest;
        const double span = curve.stretch->brightest - darkest;
        // With a range of 0.2 to 0.6, 0.3 becomes 0.25, which a gamma of 2 then lifts to 0.5.
        for (double& b : cells) b = std::clamp((b - darkest) / span, 0.0, 1.0);
    }
    if (curve.gamma != 1) {
        const double power = 1 / curve.gamma;
        for (double& b : cells) b = std::pow(std::clamp(b, 0.0, 1.0), power);
    }
}

}  // namespace blokaro
