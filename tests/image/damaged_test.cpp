// Damaged, truncated and oversized inputs: a clear reason, no frame, no crash.
#include <gtest/gtest.h>

#include <string>

#include "image/image_decoder.h"
#include "picture_encoders.h"

namespace blokaro::test {
namespace {

struct DamagedCase {
    std::string name;
    Bytes bytes;
    std::string problem;  // the whole reason, or its start when it ends in "("
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedInput : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedInput, IsRefusedWithItsReason) {
    const DamagedCase& c = GetParam();
    int frames = 0;
    const DecodeOutcome outcome = decodeImageBytes(c.bytes.data(), c.bytes.size(), [&frames](const RgbaImage&) {
        ++frames;
        return true;
    });
    EXPECT_FALSE(outcome.consumerStopped);
    // Only an animation can have given frames before its damage.
    if (c.name.rfind("gif", 0) != 0) {
        EXPECT_EQ(frames, 0);
    }
    if (c.problem.back() == '(') {
        EXPECT_EQ(outcome.problem.substr(0, c.problem.size()), c.problem) << outcome.problem;
    } else {
        EXPECT_EQ(outcome.problem, c.problem);
    }
}

Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

Bytes picturePng() {
    RgbaImage image = solidImage(40, 30, 0, 0, 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7);
    return encodeRgbaPng(image);
}

Bytes pictureJpeg() { return encodeJpeg(solidImage(40, 30, 10, 200, 30), 3, false); }

const std::vector<std::uint8_t> TwoColours = {0, 0, 0, 255, 255, 255};

Bytes pictureGif() {
    GifFrame frame{0, 0, 40, 30, std::vector<std::uint8_t>(1200, 1), 0, -1, 0, false, {}};
    for (std::size_t i = 0; i < frame.indices.size(); i += 3) frame.indices[i] = 0;
    return encodeGif({40, 30, TwoColours, {frame, frame}});
}

// One-pixel frames on a square canvas of side pixels.
Bytes gifOfFrames(int count, int side = 1) {
    GifPicture gif{side, side, TwoColours, {}};
    gif.frames.assign(static_cast<std::size_t>(count), GifFrame{0, 0, 1, 1, {1}, 0, -1, 0, false, {}});
    return encodeGif(gif);
}

BmpPicture pictureBmp() {
    BmpPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.rows = {Bytes(9, 50), Bytes(9, 60)};
    return picture;
}

Bytes bmpWith(void (*change)(BmpPicture&)) {
    BmpPicture picture = pictureBmp();
    change(picture);
    return encodeBmp(picture);
}

// Little-endian field of a BMP's header, rewritten after encoding.
Bytes bmpField(std::size_t at, std::uint32_t value) {
    Bytes bytes = encodeBmp(pictureBmp());
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::vector<DamagedCase> cases() {
    const Bytes png = picturePng();
    const Bytes jpeg = pictureJpeg();
    const Bytes gif = pictureGif();
    const Bytes bmp = encodeBmp(pictureBmp());
    return {
        {"empty", {}, "not a PNG, JPEG, GIF or BMP picture"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a PNG, JPEG, GIF or BMP picture"},
        {"png signature only", cut(png, 8), "truncated PNG picture"},
        {"png cut in its pixels", cut(png, png.size() / 2), "truncated PNG picture"},
        {"png without its end", cut(png, png.size() - 12), "truncated PNG picture"},
        {"png header crc", withByte(png, 29, png[29] ^ 1), "damaged PNG picture (IHDR: CRC error)"},
        {"png compressed data", withByte(png, 45, png[45] ^ 0x55), "damaged PNG picture ("},
        {"png too wide", pngHeaderOnly(16385, 10), "picture of 16385 x 10 pixels is larger than 16384 x 16384"},
        {"png too tall", pngHeaderOnly(10, 20000), "picture of 10 x 20000 pixels is larger than 16384 x 16384"},
        {"jpeg signature only", cut(jpeg, 3), "truncated JPEG picture"},
        {"jpeg cut in its pixels", cut(jpeg, jpeg.size() - 20), "truncated JPEG picture"},
        {"jpeg bad marker", withByte(jpeg, 3, 0x01), "damaged JPEG picture ("},
        {"jpeg of 631 scans", encodeGreyJpegOfManyScans(solidImage(16, 8, 90, 0, 0)),
         "damaged JPEG picture (more than 500 scans)"},
        {"gif header only", cut(gif, 6), "truncated GIF picture"},
        {"gif cut in a frame", cut(gif, gif.size() / 2), "truncated GIF picture"},
        {"gif without its trailer", cut(gif, gif.size() - 1), "truncated GIF picture"},
        {"gif without frames", encodeGif({2, 2, TwoColours, {}}), "damaged GIF picture (no frames)"},
        {"gif of 10001 frames", gifOfFrames(10001), "GIF animation of more than 10000 frames"},
        {"gif of 257 frames of 4096 x 4096", gifOfFrames(257, 4096),
         "GIF animation of more than 256 frames of 4096 x 4096 pixels"},
        {"bmp cut in its header", cut(bmp, 20), "truncated BMP picture"},
        {"bmp cut in its pixels", cut(bmp, bmp.size() - 1), "truncated BMP picture"},
        {"bmp 16 bits", bmpField(28, 16), "BMP pictures of 16 bits a pixel are not read (1, 4, 8, 24 and 32 are)"},
        {"bmp run-length coded", bmpField(30, 1), "compressed BMP pictures are not read (only uncompressed ones are)"},
        {"bmp zero width", bmpField(18, 0), "damaged BMP picture (a picture without pixels)"},
        {"bmp most negative height", bmpField(22, 0x80000000u),
         "picture of 3 x 2147483648 pixels is larger than 16384 x 16384"},
        {"bmp too wide", bmpField(18, 16385), "picture of 16385 x 2 pixels is larger than 16384 x 16384"},
        {"bmp header size", bmpField(14, 39), "damaged BMP picture (bad header size)"},
        {"bmp pixels inside the header", bmpField(10, 20), "damaged BMP picture (pixels overlap the header)"},
        {"bmp pixels past the end", bmpField(10, 0x7FFFFFFF), "truncated BMP picture"},
        {"bmp colour count", bmpWith([](BmpPicture& p) {
             p.bits = 1;
             p.palette.assign(3 * 4, 0);
             p.rows = {{0}, {0}};
         }),
         "damaged BMP picture (bad colour count)"},
        {"bmp scattered masks", bmpWith([](BmpPicture& p) {
             p.bits = 32;
             p.compression = 3;
             p.masks = {0x0000F0F0, 0x00FF0000, 0xFF000000};
             p.rows = {Bytes(12, 0), Bytes(12, 0)};
         }),
         "damaged BMP picture (bad colour masks)"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<DamagedCase>& param) {
                             std::string name;
                             for (const char c : param.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(DamagedInput, TheIntactFixturesDecode) {
    for (const Bytes& bytes :
         {picturePng(), pictureJpeg(), pictureGif(), encodeBmp(pictureBmp()), gifOfFrames(10000)}) {
        const DecodeOutcome outcome =
            decodeImageBytes(bytes.data(), bytes.size(), [](const RgbaImage&) { return true; });
        EXPECT_TRUE(outcome.ok()) << outcome.problem;
    }
}

TEST(DamagedInput, AConsumerThatStopsEndsTheDecoding) {
    int frames = 0;
    const Bytes gif = pictureGif();
    const DecodeOutcome outcome = decodeImageBytes(gif.data(), gif.size(), [&frames](const RgbaImage&) {
        ++frames;
        return false;
    });
    EXPECT_TRUE(outcome.consumerStopped);
    EXPECT_TRUE(outcome.problem.empty());
    EXPECT_EQ(frames, 1);
}

}  // namespace
}  // namespace blokaro::test
