// The decoders against fixtures made from known pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "image/image_decoder.h"
#include "picture_encoders.h"

namespace blokaro::test {
namespace {

using Pixel = std::array<int, 4>;

struct Decoded {
    Result<void> outcome;
    std::vector<RgbaImage> frames;
};

Decoded decode(const Bytes& bytes) {
    Decoded decoded;
    decoded.outcome = decodeImageBytes(bytes.data(), bytes.size(), [&decoded](const RgbaImage& frame) -> Result<void> {
        // A copy, so the frames can be compared once the decoding is over.
        decoded.frames.push_back(frame);
        return {};
    });
    return decoded;
}

std::vector<Pixel> pixelsOf(const RgbaImage& image) {
    std::vector<Pixel> pixels;
    // i + 3 on the left, as size - 4 on the right would wrap around for an empty image.
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        pixels.push_back({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]});
    return pixels;
}

// The one frame of a still picture, its size checked.
std::vector<Pixel> decodeStill(const Bytes& bytes, int width, int height) {
    const Decoded decoded = decode(bytes);
    EXPECT_TRUE(decoded.outcome.ok()) << decoded.outcome.failure().detail;
    // ASSERT can't be used in a function that returns a value, hence ADD_FAILURE and an early
    // return, which also keeps frames[0] from being read when there is none. The empty result
    // makes the caller's comparison fail as well.
    if (decoded.frames.size() != 1) {
        ADD_FAILURE() << decoded.frames.size() << " frames";
        return {};
    }
    EXPECT_EQ(decoded.frames[0].width, width);
    EXPECT_EQ(decoded.frames[0].height, height);
    return pixelsOf(decoded.frames[0]);
}

struct PngCase {
    const char* name;
    PngPicture picture;
    std::vector<Pixel> expected;
};

// These cases have no name generator, so gtest numbers them; this puts the name beside the number.
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngDecoding : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecoding, GivesEightBitRgba) {
    const PngCase& c = GetParam();
    EXPECT_EQ(decodeStill(encodePng(c.picture), c.picture.width, c.picture.height), c.expected);
}

constexpr int Grey = PNG_COLOR_TYPE_GRAY;
constexpr int GreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA;
constexpr int Rgb = PNG_COLOR_TYPE_RGB;
constexpr int Rgba = PNG_COLOR_TYPE_RGBA;
constexpr int Palette = PNG_COLOR_TYPE_PALETTE;

// Samples below 8 bits are spread over 0 to 255: 2-bit ones by 85, so 1 gives 85, and 4-bit ones
// by 17, so 7 gives 119. In the grey tRNS case 7 is the one transparent value. In palette2 the
// last two bits are padding after the third pixel, and the alpha table has two entries for three
// colours, so the third stays opaque.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngDecoding,
    ::testing::Values(
        PngCase{"grey1",
                {4, 1, Grey, 1, false, {{0b1010'0000}}},
                {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}},
        PngCase{"grey2",
                {4, 1, Grey, 2, false, {{0b00'01'10'11}}},
                {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
        PngCase{"grey4", {2, 1, Grey, 4, false, {{0x7F}}}, {{119, 119, 119, 255}, {255, 255, 255, 255}}},
        PngCase{"grey8 with tRNS", {2, 1, Grey, 8, false, {{7, 200}}, {}, {}, 7}, {{7, 7, 7, 0}, {200, 200, 200, 255}}},
        // 16-bit samples are scaled: 0x1212 is 0x12 exactly.
        PngCase{"grey16",
                {2, 1, Grey, 16, false, {{0x12, 0x12, 0xFF, 0xFF}}},
                {{0x12, 0x12, 0x12, 255}, {255, 255, 255, 255}}},
        PngCase{"grey alpha", {1, 1, GreyAlpha, 8, false, {{100, 50}}}, {{100, 100, 100, 50}}},
        PngCase{"grey alpha16", {1, 1, GreyAlpha, 16, false, {{0x80, 0x80, 0x40, 0x40}}}, {{0x80, 0x80, 0x80, 0x40}}},
        PngCase{"rgb8", {2, 1, Rgb, 8, false, {{1, 2, 3, 250, 251, 252}}}, {{1, 2, 3, 255}, {250, 251, 252, 255}}},
        PngCase{"rgb16", {1, 1, Rgb, 16, false, {{0x01, 0x01, 0x7F, 0x7F, 0xFE, 0xFE}}}, {{1, 0x7F, 0xFE, 255}}},
        PngCase{"rgba8", {1, 1, Rgba, 8, false, {{9, 8, 7, 6}}}, {{9, 8, 7, 6}}},
        PngCase{"rgba16",
                {1, 1, Rgba, 16, false, {{0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0x40, 0x40}}},
                {{0x10, 0x20, 0x30, 0x40}}},
        PngCase{"palette2 with tRNS",
                {3, 1, Palette, 2, false, {{0b00'01'10'00}}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {255, 128}},
                {{10, 20, 30, 255}, {40, 50, 60, 128}, {70, 80, 90, 255}}},
        PngCase{"palette8",
                {2, 1, Palette, 8, false, {{1, 0}}, {0, 0, 0, 255, 0, 0}},
                {{255, 0, 0, 255}, {0, 0, 0, 255}}}));

TEST(PngDecoding, InterlacedGivesTheSamePixelsAsProgressive) {
    // Neither 11 nor 9 is a multiple of 8, so the 8 x 8 interlacing pattern is cut off at both
    // edges.
    RgbaImage image = solidImage(11, 9, 0, 0, 0);
    // Steps by 29 and wraps at 256, so neighbours differ and a pixel in another's place shows.
    // Alpha varies too and must come back unchanged.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 29 + 3);
    EXPECT_EQ(decodeStill(encodeRgbaPng(image, true), 11, 9), pixelsOf(image));
    EXPECT_EQ(decodeStill(encodeRgbaPng(image, false), 11, 9), pixelsOf(image));
}

// JPEG is lossy: uniform colours come back within a small step.
void expectNear(const std::vector<Pixel>& pixels, Pixel expected, int tolerance) {
    // decodeStill returns nothing when it fails, and the loop below would pass over that without
    // complaint.
    ASSERT_FALSE(pixels.empty());
    for (const Pixel& p : pixels)
        for (std::size_t c = 0; c < 4; ++c) ASSERT_NEAR(p[c], expected[c], tolerance) << "channel " << c;
}

TEST(JpegDecoding, BaselineAndProgressiveColourAndGrey) {
    // 19 x 13 is no whole number of 8 x 8 blocks, so the padding at the edges has to be cut off.
    const RgbaImage colour = solidImage(19, 13, 200, 100, 50);
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        expectNear(decodeStill(encodeJpeg(colour, 3, progressive), 19, 13), {200, 100, 50, 255}, 3);
        // One component keeps the fixture's red, 200, as grey. With no change of colour space a
        // tolerance of 1 is enough.
        expectNear(decodeStill(encodeJpeg(colour, 1, progressive), 19, 13), {200, 200, 200, 255}, 1);
    }
}

TEST(JpegDecoding, CmykAsBrowsersShowIt) {
    // libjpeg marks CMYK files as Adobe's, whose inks are stored inverted.
    const RgbaImage cmyk = solidImage(8, 8, 200, 100, 50, 128);
    // The inverted inks act as light let through, so each colour is scaled by the fourth value:
    // 200 x 128 / 255 is 100, and the others are 50 and 25. The picture has no alpha, so that is
    // 255.
    expectNear(decodeStill(encodeJpeg(cmyk, 4, false), 8, 8), {200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255, 255},
               3);
}

struct BmpCase {
    const char* name;
    BmpPicture picture;
    std::vector<Pixel> expected;  // 2 x 2, top row first
};

void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }

class BmpDecoding : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpDecoding, GivesRgbaUpright) {
    const BmpCase& c = GetParam();
    EXPECT_EQ(decodeStill(encodeBmp(c.picture), c.picture.width, c.picture.height), c.expected);
}

// Four bytes an entry: blue, green, red and one unused, so 255, 0, 0, 0 is blue.
const std::vector<std::uint8_t> FourColours = {0, 0,   0, 0, 255, 0, 0,   0,
                                               0, 255, 0, 0, 0,   0, 255, 0};  // black, blue, green, red
const std::vector<Pixel> BlackBlueGreenRed = {{0, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};

// The rows are given top first in either case, and topDown changes how the file stores them. The
// two 8-bit cases therefore expect the same pixels, and a decoder that ignored the order would
// fail one of them.
BmpPicture bmp(int bits, std::vector<Bytes> rows, bool topDown = false) {
    BmpPicture picture;
    picture.width = 2;
    picture.height = 2;
    picture.bits = bits;
    picture.topDown = topDown;
    picture.rows = std::move(rows);
    if (bits <= 8) picture.palette = FourColours;
    // One bit can name only two entries, and a table with more is refused for its colour count.
    if (bits == 1) picture.palette.resize(8);  // two colours
    return picture;
}

// The same pixels under two headers. At 40 bytes there is no alpha mask and the fourth byte is
// ignored; from 56 on it is alpha. The bytes 00 00 00 80 read as 0x80000000: opaque black with the
// one, black of alpha 128 with the other.
BmpPicture bitFields(std::uint32_t headerSize) {
    BmpPicture picture =
        bmp(32, {{0x00, 0x00, 0x00, 0x80, 0xFF, 0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00}});
    picture.compression = 3;
    picture.headerSize = headerSize;
    picture.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};  // red in the lowest byte
    if (headerSize >= 56) picture.masks.push_back(0xFF000000);
    return picture;
}

// Any masks at any depth from 16 bits: the fields as given, with or without alpha.
BmpPicture masked(int bits, std::uint32_t compression, std::vector<std::uint32_t> masks, std::vector<Bytes> rows) {
    BmpPicture picture = bmp(bits, std::move(rows));
    // In the cases below compression 3 comes with three masks and 6 with a fourth, for alpha.
    picture.compression = compression;
    picture.masks = std::move(masks);
    return picture;
}

// Fields are widened to 0 to 255 and rounded. Without masks, the bytes 10 42 make 0x4210, which is
// 16 in each field, and 16 x 255 / 31 = 131.6 gives 132. With 5-6-5 masks 0x0020 is 1 in green's
// six bits, and 255 / 63 gives 4. At 4 bits the upper half of a byte is the left pixel, at 1 bit
// the highest bit is.
INSTANTIATE_TEST_SUITE_P(
    Depths, BmpDecoding,
    ::testing::Values(
        BmpCase{"1 bit",
                bmp(1, {{0b0100'0000}, {0b1000'0000}}),
                {{0, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}}},
        BmpCase{"4 bits", bmp(4, {{0x01}, {0x23}}), BlackBlueGreenRed},
        BmpCase{"8 bits", bmp(8, {{0, 1}, {2, 3}}), BlackBlueGreenRed},
        BmpCase{"8 bits top-down", bmp(8, {{0, 1}, {2, 3}}, true), BlackBlueGreenRed},
        BmpCase{"24 bits", bmp(24, {{0, 0, 0, 255, 0, 0}, {0, 255, 0, 0, 0, 255}}), BlackBlueGreenRed},
        BmpCase{"32 bits, the fourth byte unused", bmp(32, {{0, 0, 0, 0, 255, 0, 0, 0}, {0, 255, 0, 9, 0, 0, 255, 9}}),
                BlackBlueGreenRed},
        BmpCase{"bit fields", bitFields(40), {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}},
        BmpCase{"bit fields with alpha (V5 header)",
                bitFields(124),
                {{0, 0, 0, 128}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0}}},
        // Five bits each, blue lowest: 0x7C00 red, 0x03E0 green, 0x001F blue, and one of each halfway.
        BmpCase{"16 bits without masks",
                bmp(16, {{0x00, 0x00, 0x1F, 0x00}, {0xE0, 0x03, 0x10, 0x42}}),
                {{0, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {132, 132, 132, 255}}},
        BmpCase{"16 bits of 5-6-5 masks",
                masked(16, 3, {0xF800, 0x07E0, 0x001F}, {{0x00, 0xF8, 0x1F, 0x00}, {0xE0, 0x07, 0x20, 0x00}}),
                {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {0, 4, 0, 255}}},
        BmpCase{"24 bits with masks",
                masked(24, 3, {0xFF0000, 0x00FF00, 0x0000FF}, {{0, 0, 0, 255, 0, 0}, {0, 255, 0, 0, 0, 255}}),
                BlackBlueGreenRed},
        BmpCase{"32 bits with alpha masks after the header",
                masked(32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                       {{0, 0, 0, 0x80, 255, 0, 0, 255}, {0, 255, 0, 255, 0, 0, 255, 0}}),
                {{0, 0, 0, 128}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 0}}}));

// Canvas 4 x 2 of the global colours black, red, green, blue.
const std::vector<std::uint8_t> GifColours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
// The canvas where nothing has been drawn; it differs from black in its alpha alone.
constexpr Pixel None{0, 0, 0, 0};
constexpr Pixel Red{255, 0, 0, 255};
constexpr Pixel Green{0, 255, 0, 255};
constexpr Pixel Blue{0, 0, 255, 255};

TEST(GifDecoding, CompositesEachDisposalMethodAsBrowsersDo) {
    GifPicture gif{4, 2, GifColours, {}};
    // 1: a red band on the top row only, kept (disposal 1).
    gif.frames.push_back({0, 0, 4, 1, {1, 1, 1, 1}, 1});
    // 2: green at (1, 1), then restored to the background: transparent (disposal 2).
    gif.frames.push_back({1, 1, 1, 1, {2}, 2});
    // 3: blue over (2, 0)-(3, 1) with index 0 transparent, then the canvas as before it (disposal 3).
    gif.frames.push_back({2, 0, 2, 2, {3, 0, 0, 3}, 3, 0});
    // 4: green 3 x 3 from (3, 1), clipped to the one pixel inside (disposal 0).
    gif.frames.push_back({3, 1, 3, 3, std::vector<std::uint8_t>(9, 2), 0});
    // A disposal takes effect before the next frame is drawn, so each result still shows its own
    // frame in place.
    const Decoded decoded = decode(encodeGif(gif));
    ASSERT_TRUE(decoded.outcome.ok()) << decoded.outcome.failure().detail;
    ASSERT_EQ(decoded.frames.size(), 4u);
    EXPECT_EQ(pixelsOf(decoded.frames[0]), (std::vector<Pixel>{Red, Red, Red, Red, None, None, None, None}));
    EXPECT_EQ(pixelsOf(decoded.frames[1]), (std::vector<Pixel>{Red, Red, Red, Red, None, Green, None, None}));
    // Green has been cleared by its disposal. Of the indices 3, 0, 0, 3 just the two blues are
    // drawn: red shows through at (3, 0) and the empty canvas at (2, 1).
    EXPECT_EQ(pixelsOf(decoded.frames[2]), (std::vector<Pixel>{Red, Red, Blue, Red, None, None, None, Blue}));
    // Disposal 3 has brought red back at (2, 0) and emptied (3, 1) before green was drawn there.
    EXPECT_EQ(pixelsOf(decoded.frames[3]), (std::vector<Pixel>{Red, Red, Red, Red, None, None, None, Green}));
}

TEST(GifDecoding, InterlacedFramesAndLocalColourTables) {
    GifPicture gif{1, 9, GifColours, {}};
    // One pixel a row, so a row out of place shows. Interlaced, the file holds rows 0, 8, 4, 2, 6,
    // 1, 3, 5, 7 in that order, while the indices and the expected pixels run from top to bottom.
    GifFrame frame{0, 0, 1, 9, {0, 1, 2, 3, 0, 1, 2, 3, 0}, 0, -1, 0, true};
    gif.frames.push_back(frame);
    frame.interlaced = false;
    // Index 0 is 9, 9, 9 here and black in the global table, so the first pixel tells which one
    // was used.
    frame.localPalette = {9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    gif.frames.push_back(frame);
    const Decoded decoded = decode(encodeGif(gif));
    ASSERT_TRUE(decoded.outcome.ok()) << decoded.outcome.failure().detail;
    ASSERT_EQ(decoded.frames.size(), 2u);
    const Pixel Black{0, 0, 0, 255};
    EXPECT_EQ(pixelsOf(decoded.frames[0]),
              (std::vector<Pixel>{Black, Red, Green, Blue, Black, Red, Green, Blue, Black}));
    EXPECT_EQ(pixelsOf(decoded.frames[1])[0], (Pixel{9, 9, 9, 255}));
}

TEST(ImageRecognition, BySignatureNotName) {
    const Bytes png = encodeRgbaPng(solidImage(1, 1, 1, 2, 3));
    EXPECT_EQ(recogniseImage(png.data(), png.size()), ImageKind::Png);
    const Bytes jpeg = encodeJpeg(solidImage(1, 1, 1, 2, 3), 3, false);
    EXPECT_EQ(recogniseImage(jpeg.data(), jpeg.size()), ImageKind::Jpeg);
    const Bytes gif = encodeGif({1, 1, GifColours, {{0, 0, 1, 1, {1}}}});
    EXPECT_EQ(recogniseImage(gif.data(), gif.size()), ImageKind::Gif);
    const Bytes bmpBytes = encodeBmp(bmp(24, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(recogniseImage(bmpBytes.data(), bmpBytes.size()), ImageKind::Bmp);
    // Differs from GIF87a and GIF89a in the fifth character alone, so a check that stopped at
    // "GIF8" would accept it.
    const Bytes text = {'G', 'I', 'F', '8', '8', 'a'};
    EXPECT_EQ(recogniseImage(text.data(), text.size()), std::nullopt);
}

// The names as the table gives them to the messages and the help.
TEST(ImageRecognition, TheTableNamesEachFormat) {
    EXPECT_STREQ(imageKindName(ImageKind::Jpeg), "JPEG");
    EXPECT_EQ(imageFormatNames("and"), "PNG, JPEG, GIF and BMP");
    // The second argument goes before each name, not just the first.
    EXPECT_EQ(imageFormatNames("or", "a "), "a PNG, a JPEG, a GIF or a BMP");
    EXPECT_EQ(notAPictureText(), "not a PNG, JPEG, GIF or BMP picture");
}

}  // namespace
}  // namespace blokaro::test
