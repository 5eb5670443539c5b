#pragma once
// What is done to the cells' brightness before the levels are chosen: a
// stretch of the range (--normalize), then a gamma (--gamma). The default
// curve leaves every value as it is, to the bit.
#include <limits>
#include <optional>

#include "levels/cell_brightness.h"

namespace blokaro {

// The darkest and brightest cell seen.
struct BrightnessRange {
    double darkest = std::numeric_limits<double>::infinity();
    double brightest = -std::numeric_limits<double>::infinity();

    void include(const CellBrightness& cells);
};

inline constexpr double MinGamma = 0.2;
inline constexpr double MaxGamma = 5;

struct ToneCurve {
    double gamma = 1;                        // b becomes b^(1/gamma), MinGamma to MaxGamma
    std::optional<BrightnessRange> stretch;  // darkest to 0, brightest to 1

    bool leavesAsIs() const { return gamma == 1 && !stretch; }
};

// The stretch maps b to (b - darkest)/(brightest - darkest), held within
// [0, 1]; a range of one value (or none) is not stretched. The gamma then
// raises b, held within [0, 1], to 1/gamma.
void applyToneCurve(const ToneCurve& curve, CellBrightness& cells);

}  // namespace blokaro
