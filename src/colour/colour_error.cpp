/*
 * Measures how far a preview is from its source as a mean CIELAB distance, once on the raw pixels
 * and once after the same Gaussian blur on both. The preview is first decoded to linear light, so
 * that both pictures are blurred and compared in the same space. Frames have one fixed size, so
 * pixels pair up by index.
 */
#include "colour/colour_error.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace blokaro {

namespace {

constexpr int Radius = 3;

std::array<double, 2 * Radius + 1> gaussianTaps() {
    std::array<double, 2 * Radius + 1> taps{};
    double sum = 0;
    // Before division the taps are 1 in the middle, then 0.607, 0.135 and 0.011 to each side.
    for (int i = -Radius; i <= Radius; ++i) sum += taps[static_cast<std::size_t>(i + Radius)] = std::exp(-0.5 * i * i);
    // With a sum of 1 a flat area keeps its colour; the middle tap becomes about 0.399.
    for (double& t : taps) t /= sum;
    return taps;
}

// Separable: along rows into a scratch frame, then down its columns.
void blur(const LinearFrame& in, LinearFrame& out) {
    static const auto taps = gaussianTaps();
    constexpr int W = LinearFrame::Width, H = LinearFrame::Height;
    LinearFrame across;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = -Radius; k <= Radius; ++k) {
                // At x = 0 the four taps from -3 to 0 all read pixel 0.
                const Linear& p = in.at(std::clamp(x + k, 0, W - 1), y);
                const double t = taps[static_cast<std::size_t>(k + Radius)];
                r += t * p.r;
                g += t * p.g;
                b += t * p.b;
            }
            across.at(x, y) = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = -Radius; k <= Radius; ++k) {
                // Reads the finished row pass, so a pixel costs 7 + 7 taps instead of 49.
                const Linear& p = across.at(x, std::clamp(y + k, 0, H - 1));
                const double t = taps[static_cast<std::size_t>(k + Radius)];
                r += t * p.r;
                g += t * p.g;
                b += t * p.b;
            }
            out.at(x, y) = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
        }
}

// The root is taken per pixel before summing: this is a mean of distances, not a root mean square.
double meanDistance(const LinearFrame& x, const LinearFrame& y) {
    double sum = 0;
    for (std::size_t i = 0; i < x.pixels.size(); ++i)
        sum += std::sqrt(static_cast<double>(squaredDistance(labOf(x.pixels[i]), labOf(y.pixels[i]))));
    return sum / static_cast<double>(x.pixels.size());
}

}  // namespace

void linearPreview(const PreviewImage& preview, LinearFrame& frame) {
    for (int y = 0; y < LinearFrame::Height; ++y)
        for (int x = 0; x < LinearFrame::Width; ++x) {
            const Rgb c = preview.at(x, y);
            frame.at(x, y) = {linearOf(c.r), linearOf(c.g), linearOf(c.b)};
        }
}

ColourError meanColourError(const LinearFrame& source, const PreviewImage& preview) {
    LinearFrame shown;
    linearPreview(preview, shown);
    ColourError error;
    error.plain = meanDistance(source, shown);
    LinearFrame sourceBlurred, shownBlurred;
    blur(source, sourceBlurred);
    blur(shown, shownBlurred);
    error.blurred = meanDistance(sourceBlurred, shownBlurred);
    return error;
}

}  // namespace blokaro
