// The colour spaces and the mean colour error.
#include <gtest/gtest.h>

#include "colour/colour_error.h"

namespace blokaro {
namespace {

// Checks labOf against known Lab values and fastLabOf against labOf, first on a few colours and
// then on a grid. The error tests then give meanColourError a linear frame and a preview image,
// and look at both its plain and its blurred result.
TEST(ColourSpace, LabOfKnownColours) {
    const struct {
        Linear colour;
        Lab lab;
    } table[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 1, 1}, {100, 0, 0}},
        {{1, 0, 0}, {53.24f, 80.09f, 67.20f}},  // sRGB red
        {{0, 0, 1}, {32.30f, 79.19f, -107.86f}},
        {{0.2158605f, 0.2158605f, 0.2158605f}, {53.59f, 0, 0}},  // sRGB 128 grey
    };
    for (const auto& row : table) {
        const Lab exact = labOf(row.colour), fast = fastLabOf(row.colour);
        EXPECT_NEAR(exact.l, row.lab.l, 0.02);
        EXPECT_NEAR(exact.a, row.lab.a, 0.05);
        EXPECT_NEAR(exact.b, row.lab.b, 0.05);
        // Both sides are squared, which bounds the distance itself at 0.01 without a root.
        EXPECT_LT(squaredDistance(exact, fast), 0.01f * 0.01f);
    }
}

TEST(ColourSpace, TheFastCurveStaysNearTheExactOneEverywhere) {
    float worst = 0;
    for (int r = 0; r <= 64; ++r)
        for (int g = 0; g <= 64; ++g)
            for (int b = 0; b <= 64; b += 4) {
                // Blue moves in steps of 4, so the grid has 65 * 65 * 17 = 71825 colours, both
                // ends of each channel included.
                const Linear c{static_cast<float>(r) / 64, static_cast<float>(g) / 64, static_cast<float>(b) / 64};
                worst = std::max(worst, squaredDistance(labOf(c), fastLabOf(c)));
            }
    EXPECT_LT(worst, 0.01f * 0.01f);
}

TEST(ColourError, IsZeroForTheSameAndTheDistanceForAFlatDifference) {
    PreviewImage preview;
    LinearFrame shown;
    linearPreview(preview, shown);  // black
    EXPECT_EQ(meanColourError(shown, preview).plain, 0);
    EXPECT_EQ(meanColourError(shown, preview).blurred, 0);
    LinearFrame white;
    for (Linear& p : white.pixels) p = {1, 1, 1};
    const ColourError error = meanColourError(white, preview);
    // Black and white differ only in lightness, 0 against 100, and blurring a flat picture does
    // not change it.
    EXPECT_NEAR(error.plain, 100, 1e-3);
    EXPECT_NEAR(error.blurred, 100, 1e-3);
}

// A fine checkerboard of black and white seen from a distance is grey: the
// blurred error against its mean grey is near 0, the plain one large.
TEST(ColourError, TheBlurSeesADitherFromADistance) {
    PreviewImage checkers;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) checkers.set(x, y, (x + y) % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
    LinearFrame grey;
    // Half the pixels are 1 and half 0, so their mean in linear light is 0.5, not the 0.2158605 of
    // sRGB 128.
    for (Linear& p : grey.pixels) p = {0.5f, 0.5f, 0.5f};
    const ColourError error = meanColourError(grey, checkers);
    EXPECT_LT(error.blurred, 1.5);
    // This grey has a lightness of about 76, so white pixels are some 24 away and black ones 76.
    EXPECT_GT(error.plain, 40);
}

}  // namespace
}  // namespace blokaro
