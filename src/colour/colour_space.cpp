/*
 * Converts linear-light colours to CIELAB by two routes: labOf computes the curve exactly in
 * double precision, fastLabOf reads it from a table in single precision. Both use the same matrix.
 * The tables and the preview colours are function-local statics, built on first use and constant
 * afterwards, so callers may keep references to them.
 */
#include "colour/colour_space.h"

#include <algorithm>
#include <cmath>

#include "levels/tone.h"

namespace blokaro {

namespace {

// sRGB primaries to XYZ, each row divided by its sum so that linear white is
// X = Y = Z = 1: the D65 white point's Xn, Yn, Zn are those sums.
constexpr double ToXyz[3][3] = {
    {0.4124564 / 0.9504700, 0.3575761 / 0.9504700, 0.1804375 / 0.9504700},
    {0.2126729, 0.7151522, 0.0721750},
    {0.0193339 / 1.0888300, 0.1191920 / 1.0888300, 0.9503041 / 1.0888300},
};

// CIELAB's f: the cube root above (6/29)^3, a straight line below it.
double labCurve(double t) {
    constexpr double Delta = 6.0 / 29.0;
    // Both branches meet at t = (6/29)^3, about 0.008856, where each gives 6/29. The line keeps
    // the slope finite near black, where a cube root would be infinitely steep.
    return t > Delta * Delta * Delta ? std::cbrt(t) : t / (3 * Delta * Delta) + 4.0 / 29.0;
}

constexpr int CurveSteps = 4096;

struct CurveTable {
    std::array<float, CurveSteps + 2> value;  // f(i / CurveSteps), one spare entry for t = 1
};

const CurveTable& curveTable() {
    static const CurveTable table = [] {
        CurveTable t{};
        for (int i = 0; i <= CurveSteps + 1; ++i)
            t.value[static_cast<std::size_t>(i)] = static_cast<float>(labCurve(static_cast<double>(i) / CurveSteps));
        return t;
    }();
    return table;
}

inline float fastCurve(float t, const CurveTable& table) {
    // The clamp keeps the index inside the table. At t = 1 the position is 4096, so the upper
    // entry read is 4097, the spare one, with weight 0.
    const float position = std::clamp(t, 0.0f, 1.0f) * CurveSteps;
    const int i = static_cast<int>(position);
    const float within = position - static_cast<float>(i);
    const float low = table.value[static_cast<std::size_t>(i)];
    const float high = table.value[static_cast<std::size_t>(i) + 1];
    return low + (high - low) * within;
}

// Single-precision copies of the matrix, for fastLabOf.
struct FloatMatrix {
    float m[3][3];
};
// Narrowed once at compile time, so the inner loops do no double arithmetic.
constexpr FloatMatrix floatMatrix() {
    FloatMatrix f{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f.m[i][j] = static_cast<float>(ToXyz[i][j]);
    return f;
}
constexpr FloatMatrix FloatToXyz = floatMatrix();

}  // namespace

const std::array<float, 256>& linearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (std::size_t c = 0; c < 256; ++c) t[c] = static_cast<float>(linearFromSrgb(static_cast<std::uint8_t>(c)));
        return t;
    }();
    return table;
}

Lab labOf(const Linear& colour) {
    const double rgb[3] = {colour.r, colour.g, colour.b};
    double f[3];
    // A colour outside the gamut can give a negative sum, which is cut to 0 here; values above 1
    // pass through, unlike in fastLabOf.
    for (int i = 0; i < 3; ++i)
        f[i] = labCurve(std::max(0.0, ToXyz[i][0] * rgb[0] + ToXyz[i][1] * rgb[1] + ToXyz[i][2] * rgb[2]));
    // White has f = 1 three times, giving L = 100 and a = b = 0. Black has f = 4/29, and 116 *
    // 4/29 - 16 = 0.
    return {static_cast<float>(116 * f[1] - 16), static_cast<float>(500 * (f[0] - f[1])),
            static_cast<float>(200 * (f[1] - f[2]))};
}

Lab fastLabOf(const Linear& colour) {
    const CurveTable& table = curveTable();
    const float r = std::clamp(colour.r, 0.0f, 1.0f);
    const float g = std::clamp(colour.g, 0.0f, 1.0f);
    const float b = std::clamp(colour.b, 0.0f, 1.0f);
    const auto& m = FloatToXyz.m;
    const float fx = fastCurve(m[0][0] * r + m[0][1] * g + m[0][2] * b, table);
    const float fy = fastCurve(m[1][0] * r + m[1][1] * g + m[1][2] * b, table);
    const float fz = fastCurve(m[2][0] * r + m[2][1] * g + m[2][2] * b, table);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Entries follow the index order of previewColour. Each colour goes through both conversions, so a
// search can compare like with like and not mix the table's small error with exact values.
const PreviewColours& previewColours() {
    static const PreviewColours colours = [] {
        PreviewColours c{};
        for (int i = 0; i < PreviewColourCount; ++i) {
            const Rgb rgb = previewColour(i);
            const auto index = static_cast<std::size_t>(i);
            c.linear[index] = {linearOf(rgb.r), linearOf(rgb.g), linearOf(rgb.b)};
            c.lab[index] = labOf(c.linear[index]);
            c.fastLab[index] = fastLabOf(c.linear[index]);
        }
        return c;
    }();
    return colours;
}

}  // namespace blokaro
