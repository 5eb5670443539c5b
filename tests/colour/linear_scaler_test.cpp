// The linear-light source made as rows arrive: either row order and an
// animation's canvas scaled again where it changed, each to the bit of a
// plain area average of the whole picture; and the screen sink against the
// conversion of whole decoded frames.
#include <gtest/gtest.h>

#include <cstring>

#include "colour/screen_converter.h"
#include "image/image_decoder.h"
#include "levels/area_scaling.h"
#include "picture_encoders.h"

namespace blokaro::test {
namespace {

// Holds LinearScaler and ScreenSink to exact results. plainAreaAverage works out one target pixel
// at a time from the axes of buildAreaAxes, looking up each weight in the source pixel's run of
// shares and taking 0 where the target is not listed. The scaler is then given whole pictures,
// rows from the bottom up, or a canvas with changed rectangles, and its frame must match that
// average bit for bit. The last test decodes the same encoded pictures through the sink and as
// whole frames, and compares the screens and linear sources of both.
float weightOf(const AreaAxis& axis, int source, int target) {
    for (std::size_t s = axis.first[static_cast<std::size_t>(source)];
         s < axis.first[static_cast<std::size_t>(source) + 1]; ++s)
        if (axis.shares[s].target == target) return static_cast<float>(axis.shares[s].weight);
    return 0;
}

// Each target pixel on its own, in single precision: for every source row
// from the top, the row's pixels from the left times their column weights,
// that row sum times the row's weight. A pixel of its own size is the
// pixel's linear light.
LinearFrame plainAreaAverage(const RgbaImage& picture, Fit fit) {
    LinearFrame frame;
    // Alpha multiplies the linear value, after linearOf and not before, so a fully transparent
    // pixel counts as black and a half transparent one gives half its light.
    const auto linear = [&picture](int x, int y) {
        const std::uint8_t* p = picture.row(y) + 4 * x;
        const float alpha = static_cast<float>(p[3]) / 255.0f;
        return Linear{linearOf(p[0]) * alpha, linearOf(p[1]) * alpha, linearOf(p[2]) * alpha};
    };
    // At the target size the pixels are copied without any weights, and the fit plays no part.
    if (picture.width == 256 && picture.height == 192) {
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) frame.at(x, y) = linear(x, y);
        return frame;
    }
    AreaAxis across, down;
    buildAreaAxes(picture.width, picture.height, fit, across, down);
    for (int ty = 0; ty < 192; ++ty)
        for (int tx = 0; tx < 256; ++tx) {
            // Starts at zero, so a target pixel whose source range is empty, as in a letterbox
            // border, stays black.
            Linear sum{};
            for (int y = down.sourceBegin[static_cast<std::size_t>(ty)];
                 y < down.sourceEnd[static_cast<std::size_t>(ty)]; ++y) {
                // The row is summed by itself before its own weight is applied. Float sums depend
                // on their order, so adding value times both weights straight into sum could
                // change the last bits and fail the comparison.
                Linear row{};
                for (int x = across.sourceBegin[static_cast<std::size_t>(tx)];
                     x < across.sourceEnd[static_cast<std::size_t>(tx)]; ++x) {
                    const Linear value = linear(x, y);
                    const float w = weightOf(across, x, tx);
                    row = {row.r + value.r * w, row.g + value.g * w, row.b + value.b * w};
                }
                const float w = weightOf(down, y, ty);
                sum = {sum.r + row.r * w, sum.g + row.g * w, sum.b + row.b * w};
            }
            frame.at(tx, ty) = sum;
        }
    return frame;
}

// The first pixel whose bits differ, or -1.
long firstDifference(const LinearFrame& a, const LinearFrame& b) {
    // Compares memory and not values, so 0.0 and -0.0 count as different.
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (std::memcmp(&a.pixels[i], &b.pixels[i], sizeof(Linear)) != 0) return static_cast<long>(i);
    return -1;
}

struct Size {
    int width, height;
};
// The size of its own path, down- and upscaling, both directions cropped or
// letterboxed, and pictures thinner than a target pixel.
const Size Sizes[] = {{256, 192}, {64, 48}, {300, 170}, {170, 300}, {513, 385}, {1000, 7}, {7, 1000}, {3, 2}, {1, 1}};
constexpr Fit AllFits[] = {Fit::Contain, Fit::Cover, Fit::Stretch};

TEST(LinearScaler, RowsInEitherOrderGiveThePlainAreaAverageToTheBit) {
    LinearScaler scaler;  // one for all sizes, as an import of several inputs uses it
    for (const Size size : Sizes) {
        const RgbaImage picture = noisyPicture(size.width, size.height, 7);
        for (const Fit fit : AllFits) {
            const LinearFrame expected = plainAreaAverage(picture, fit);
            LinearFrame whole;
            // Scaling the whole picture comes first. The row by row pass below then starts on the
            // same scaler, so anything left behind by an earlier picture, size or fit would show
            // as a difference.
            scaler.scale(picture, fit, whole);
            EXPECT_EQ(firstDifference(whole, expected), -1) << size.width << " x " << size.height;
            scaler.start(picture.width, picture.height, fit, RowOrder::BottomUp);
            // The rows must be added in the order announced to start, here from the last one to
            // row 0.
            for (int y = picture.height - 1; y >= 0; --y) scaler.addRow(picture.row(y));
            EXPECT_EQ(firstDifference(scaler.frame(), expected), -1)
                << size.width << " x " << size.height << " bottom-up, fit " << static_cast<int>(fit);
        }
    }
}

TEST(LinearScaler, ACanvasScaledAgainWhereItChangedIsScaledAsAWhole) {
    for (const Size size : Sizes)
        for (const Fit fit : AllFits) {
            RgbaImage canvas = noisyPicture(size.width, size.height, 3);
            LinearScaler scaler;
            const PixelRect whole{0, 0, size.width, size.height};
            // The first call on a new scaler names the whole canvas as changed, since no earlier
            // frame exists to keep pixels from.
            scaler.scaleChanged(canvas, std::span(&whole, 1), fit);
            ASSERT_EQ(firstDifference(scaler.frame(), plainAreaAverage(canvas, fit)), -1);
            std::uint32_t seed = 11;
            for (int n = 0; n < 8; ++n) {
                // Two rectangles are passed for each repaint, and they have to cover what was
                // changed in the canvas: pixels outside them may be kept from the previous frame.
                PixelRect changed[2];
                repaintAtRandom(canvas, seed, changed);
                scaler.scaleChanged(canvas, changed, fit);
                // Checked after each of the eight changes and not just at the end, since the frame
                // is carried on from one to the next. The assert stops at the first difference
                // because later frames would build on it.
                ASSERT_EQ(firstDifference(scaler.frame(), plainAreaAverage(canvas, fit)), -1)
                    << size.width << " x " << size.height << ", fit " << static_cast<int>(fit) << ", change " << n;
            }
        }
}

// The two lists run in step: sources[k] is the linear picture from which screens[k] was made.
struct Converted {
    std::vector<ScreenImage> screens;
    std::vector<LinearFrame> sources;
};

Converted throughTheSink(const Bytes& bytes, const ScreenOptions& options) {
    PictureToScreen converter(options);
    Converted result;
    ScreenSink sink(converter, [&](const ScreenImage& screen) -> Result<void> {
        result.screens.push_back(screen);
        // The source is copied inside the callback, while the converter still holds the one
        // belonging to this screen. Reading it after decoding would give only the last frame's.
        result.sources.push_back(converter.source());
        return {};
    });
    const Result<void> outcome = decodeImageBytes(bytes.data(), bytes.size(), sink);
    // The failure text is read only when the expectation fails, so a successful outcome is never
    // asked for its failure.
    EXPECT_TRUE(outcome.ok()) << outcome.failure().detail;
    return result;
}

Converted ofWholeFrames(const Bytes& bytes, const ScreenOptions& options) {
    PictureToScreen converter(options);
    Converted result;
    const Result<void> outcome =
        decodeImageBytes(bytes.data(), bytes.size(), [&](const RgbaImage& frame) -> Result<void> {
            // The empty screen is added first so that convert can write straight into its place in
            // the list.
            result.screens.emplace_back();
            converter.convert(frame, result.screens.back());
            result.sources.push_back(converter.source());
            return {};
        });
    EXPECT_TRUE(outcome.ok()) << outcome.failure().detail;
    return result;
}

// Frames on a canvas, moved about, each disposal, some transparent.
Bytes movingFramesGif() {
    GifPicture gif{90, 70, {0, 0, 0, 250, 250, 250, 30, 160, 90, 200, 20, 20}, {}};
    for (int n = 0; n < 8; ++n) {
        // The sizes grow while the frames stay on the 90 by 70 canvas. For n = 7 the frame is 59
        // by 61 at (21, 6), ending at 80 across and 67 down.
        const int width = 10 + 7 * n, height = 5 + 8 * n;
        // n % 4 goes through the four disposal values twice in eight frames. Index 0 is
        // transparent for n = 0, 3 and 6, and the other frames use -1 for none.
        GifFrame frame{n * 3, 60 - height + n, width, height, {}, n % 4, n % 3 == 0 ? 0 : -1, 0, n == 5, {}};
        // 7 leaves 3 modulo 4, so neighbouring pixels go round all four palette entries: 0, 3, 2,
        // 1 for the first frame.
        for (int i = 0; i < width * height; ++i) frame.indices.push_back(static_cast<std::uint8_t>((i * 7 + n) % 4));
        gif.frames.push_back(frame);
    }
    return encodeGif(gif);
}

TEST(ScreenSink, GivesTheScreensAndSourcesOfWholeFrames) {
    const RgbaImage picture = noisyPicture(301, 203, 5);
    const Bytes inputs[] = {encodeRgbaPng(picture),
                            encodeRgbaPng(picture, true),
                            encodeBmp(bmpOf(picture, 32, false)),
                            encodeBmp(bmpOf(picture, 32, true)),
                            encodeJpeg(picture, 3, true),
                            movingFramesGif()};
    // Each fit with a dither of its own, cover inverted.
    const ScreenOptions settings[] = {{ScreenDither::Diffuse, false, Fit::Contain},
                                      {ScreenDither::Ordered, true, Fit::Cover},
                                      {ScreenDither::None, false, Fit::Stretch}};
    for (std::size_t i = 0; i < std::size(inputs); ++i)
        for (const ScreenOptions& options : settings) {
            const Converted streamed = throughTheSink(inputs[i], options);
            const Converted whole = ofWholeFrames(inputs[i], options);
            ASSERT_FALSE(streamed.screens.empty());
            EXPECT_EQ(streamed.screens, whole.screens) << "input " << i;
            ASSERT_EQ(streamed.sources.size(), whole.sources.size());
            for (std::size_t k = 0; k < whole.sources.size(); ++k)
                EXPECT_EQ(firstDifference(streamed.sources[k], whole.sources[k]), -1)
                    << "input " << i << " frame " << k;
        }
}

}  // namespace
}  // namespace blokaro::test
