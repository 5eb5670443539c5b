// Damaged, truncated and oversized inputs: a clear reason, no frame, no crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <tuple>

#include "hostile_pictures.h"
#include "image/image_decoder.h"
#include "picture_encoders.h"
#include "scratch_folder.h"

namespace blokaro::test {
namespace {

// One input and the refusal it must meet. The name does more than label: one that starts with
// "gif" is excused from the check for zero frames, and the test's name is made from it, so no two
// may become equal once their other characters are underscores.
struct DamagedCase {
    std::string name;
    Bytes bytes;
    // Must not be empty, as the test reads its last character.
    std::string problem;  // the whole reason, or its start when it ends in "("
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedInput : public ::testing::TestWithParam<DamagedCase> {};

// Counts what the decoders finish, holding nothing: the decoders' own budgets are what is tried.
class CountingSink final : public PictureSink {
public:
    Result<void> startPicture(int, int, RowOrder) override { return {}; }
    void takeRow(const std::uint8_t*) override {}
    Result<void> finishPicture() override {
        // A picture given row by row counts here and one given whole counts in takeFrame, so
        // frames is the sum of both.
        ++frames;
        return {};
    }
    Result<void> takeFrame(const RgbaImage&, std::span<const PixelRect>) override {
        ++frames;
        return {};
    }
    int frames = 0;
};

// The detail of an Input failure; "" for anything else.
std::string problemOf(const Result<void>& outcome) {
    // failure() is read only once the outcome is known to have failed. A success and a failure of
    // another kind both give "", which no expected problem equals, so the comparison in the test
    // fails for them too.
    return !outcome && outcome.failure().what == Failed::Input ? outcome.failure().detail : "";
}

TEST_P(DamagedInput, IsRefusedWithItsReason) {
    const DamagedCase& c = GetParam();
    CountingSink sink;
    const Result<void> outcome = decodeImageBytes(c.bytes.data(), c.bytes.size(), sink);
    const int frames = sink.frames;
    // Only an animation can have given frames before its damage.
    if (c.name.rfind("gif", 0) != 0) {
        EXPECT_EQ(frames, 0);
    }
    const std::string problem = problemOf(outcome);
    // An open bracket at the end leaves the rest of the reason free: "damaged PNG picture ("
    // compares 21 characters, and a mismatch prints the whole reason.
    if (c.problem.back() == '(') {
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
    } else {
        EXPECT_EQ(problem, c.problem);
    }
}

// Works on its own copy, so the fixture can serve the next case. keep has to be within the size,
// as a larger one would pad with zeros instead of cutting.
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
    // 4800 bytes that step by 7 and wrap at 256 (byte 37 is 259 - 256 = 3), so the picture isn't
    // one flat colour that compresses to almost nothing.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7);
    return encodeRgbaPng(image);
}

Bytes pictureJpeg() { return encodeJpeg(solidImage(40, 30, 10, 200, 30), 3, false); }

// Black and white at three bytes each: the 6 in the descriptor offsets below.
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

// A GIF on a screen of 4096 x screenHeight whose one frame claims width x
// height pixels (and holds one), with the disposal given.
Bytes gifClaimingFrame(int width, int height, int screenHeight = 4096, int disposal = 0) {
    Bytes gif = gifOfTinyFrames(4096, screenHeight, 1, disposal);
    // The signature's 6 bytes and the screen's 7 make 13, two colours of 3 bytes make 6 and the
    // control block is 8, so the descriptor starts at byte 27.
    const std::size_t descriptor = 13 + 6 + 8;  // after the screen, its two colours and the control block
    // The image separator. Were the encoder to put anything else before the frame, the writes
    // below would hit other fields.
    EXPECT_EQ(gif.at(descriptor), 0x2C);
    // Width and height are 16 bits, low byte first: 4100 is 0x1004 and goes in as 04, 10. The
    // coded pixel data stays as it was.
    gif.at(descriptor + 5) = static_cast<std::uint8_t>(width);
    gif.at(descriptor + 6) = static_cast<std::uint8_t>(width >> 8);
    gif.at(descriptor + 7) = static_cast<std::uint8_t>(height);
    gif.at(descriptor + 8) = static_cast<std::uint8_t>(height >> 8);
    return gif;
}

// The LZW code size of the first frame of pictureGif, after its 10-byte descriptor.
Bytes gifWithCodeSize(std::uint8_t bits) {
    Bytes gif = pictureGif();
    const std::size_t descriptor = 13 + 6 + 8;
    EXPECT_EQ(gif.at(descriptor), 0x2C);
    // The data after it remains coded for the old size, so nothing but this byte is changed.
    gif.at(descriptor + 10) = bits;
    return gif;
}

BmpPicture pictureBmp() {
    BmpPicture picture;
    picture.width = 3;
    picture.height = 2;
    // Three pixels of 3 bytes a row. The file pads each row to 12, so it has 54 + 2 x 12 = 78
    // bytes, the number that the expected reasons quote.
    picture.rows = {Bytes(9, 50), Bytes(9, 60)};
    return picture;
}

// Changes the picture before it is encoded, where bmpField rewrites the finished header. A plain
// function pointer is taken, so the lambdas can't capture.
Bytes bmpWith(void (*change)(BmpPicture&)) {
    BmpPicture picture = pictureBmp();
    change(picture);
    return encodeBmp(picture);
}

// Little-endian field of a BMP's header, rewritten after encoding.
Bytes bmpField(std::size_t at, std::uint32_t value) {
    Bytes bytes = encodeBmp(pictureBmp());
    // Four bytes are written even over a 2-byte field. At 28, the bits a pixel, the upper two land
    // on the start of the compression field at 30, which is 0 in this fixture anyway.
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::vector<DamagedCase> cases() {
    // The signature takes 8 bytes, IHDR's length and type 8 and its data 13, so byte 29 is the
    // first of its CRC; the last 12 bytes are the IEND chunk. For 16384 x 8192 the work is
    // 134217728 pixels plus 402653184 / 4 = 100663296, together 234881024. By the same sum 8192 x
    // 8192 comes to 117440512, so that header gets as far as being truncated. Interlaced, its
    // 67108864 pixels of 4 bytes take 256 MiB.
    const Bytes png = picturePng();
    // A progressive picture holds its coefficients in memory across the scans, 2 bytes each: 16384
    // x 8192 of them take 256 MiB.
    const Bytes jpeg = pictureJpeg();
    // A canvas takes 4 bytes a pixel, so 16384 x 16384 needs 1024 MiB. One of 4096 x 4100 needs
    // 64.06 MiB, and a frame of that size with disposal 3 needs as much again for what it covers:
    // 128.13 MiB, given as 129. The frame coded for 1 x 1 is counted by the 268435456 pixels it
    // claims.
    const Bytes gif = pictureGif();
    // Header offsets used below: 10 the start of the pixels, 14 the header size, 18 the width, 22
    // the height, 28 the bits a pixel, 30 the compression. Pixels starting at 0x7FFFFFFF end 24
    // bytes later at 2147483671, and a height of 0x80000000 turns positive as 2147483648. Neither
    // fits a signed 32-bit number, so both cases need wider arithmetic.
    const Bytes bmp = encodeBmp(pictureBmp());
    return {
        {"empty", {}, notAPictureText()},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, notAPictureText()},
        {"png signature only", cut(png, 8), "truncated PNG picture"},
        {"png cut in its pixels", cut(png, png.size() / 2), "truncated PNG picture"},
        {"png without its end", cut(png, png.size() - 12), "truncated PNG picture"},
        {"png header crc", withByte(png, 29, png[29] ^ 1), "damaged PNG picture (IHDR: CRC error)"},
        {"png compressed data", withByte(png, 45, png[45] ^ 0x55), "damaged PNG picture ("},
        {"png too wide", pngHeaderOnly(16385, 10), "picture of 16385 x 10 pixels is larger than 16384 x 16384"},
        {"png too tall", pngHeaderOnly(10, 20000), "picture of 10 x 20000 pixels is larger than 16384 x 16384"},
        {"png of 16384 x 16384", pngHeaderOnly(16384, 16384),
         "picture of 16384 x 16384 pixels has more than the 134217728 pixels a picture may have (16384 x 8192)"},
        {"png of 16384 x 8192 samples of 8 bits", pngHeaderOnly(16384, 8192),
         "PNG picture of 16384 x 8192 pixels is too much work: its pixels and a quarter of its 402653184 decoded "
         "bytes come to 234881024, more than the 134217728 a picture may have"},
        {"png header only", pngHeaderOnly(8192, 8192), "truncated PNG picture"},
        {"interlaced png of 256 MiB", pngHeaderOnly(8192, 8192, true),
         "interlaced PNG picture of 8192 x 8192 pixels would need 256 MiB to decode, more than the 128 MiB limit"},
        {"png tRNS crc", withDamagedCrc(pngWithTransparency(), "tRNS"), "damaged PNG picture (tRNS: CRC error)"},
        {"png PLTE crc", withDamagedCrc(pngWithTransparency(), "PLTE"), "damaged PNG picture (PLTE: CRC error)"},
        {"jpeg signature only", cut(jpeg, 3), "truncated JPEG picture"},
        {"jpeg cut in its pixels", cut(jpeg, jpeg.size() - 20), "truncated JPEG picture"},
        {"jpeg bad marker", withByte(jpeg, 3, 0x01), "damaged JPEG picture ("},
        {"jpeg of 16384 x 16384", jpegHeaderOnly(16384, 16384),
         "picture of 16384 x 16384 pixels has more than the 134217728 pixels a picture may have (16384 x 8192)"},
        {"jpeg header only", jpegHeaderOnly(8192, 8192), "truncated JPEG picture"},
        {"progressive jpeg of 256 MiB of coefficients", manyScanJpeg(16384, 8192, 10, false),
         "progressive JPEG picture of 16384 x 8192 pixels would need 256 MiB to decode, more than the 128 MiB "
         "limit"},
        {"progressive colour jpeg", manyScanJpeg(8192, 8192, 4, true),
         "progressive JPEG picture of 8192 x 8192 pixels would need 192 MiB to decode, more than the 128 MiB limit"},
        {"gif header only", cut(gif, 6), "truncated GIF picture"},
        {"gif cut in a frame", cut(gif, gif.size() / 2), "truncated GIF picture"},
        {"gif without its trailer", cut(gif, gif.size() - 1), "truncated GIF picture"},
        {"gif without frames", encodeGif({2, 2, TwoColours, {}}), "damaged GIF picture (no frames)"},
        {"gif of 10001 frames", gifOfFrames(10001), "GIF animation of more than 10000 frames"},
        {"gif of a 16384 x 16384 screen", gifOfTinyFrames(16384, 16384, 16, 0),
         "GIF picture of 16384 x 16384 pixels would need 1024 MiB to decode, more than the 128 MiB limit"},
        {"gif restoring frames on a 16384 x 16384 screen", gifOfTinyFrames(16384, 16384, 16, 3),
         "GIF picture of 16384 x 16384 pixels would need 1024 MiB to decode, more than the 128 MiB limit"},
        {"gif frame of 16384 x 16384 coded for 1 x 1", gifClaimingFrame(16384, 16384),
         "GIF animation whose frames decode and change more than 201326592 pixels in all, the most an animation "
         "may (as 1310 frames of 320 x 240): frame 1 on its canvas of 4096 x 4096 pixels goes past it"},
        {"gif restoring a frame as large as its canvas", gifClaimingFrame(4096, 4100, 4100, 3),
         "GIF picture of 4096 x 4100 pixels would need 129 MiB to decode, more than the 128 MiB limit"},
        {"gif code size 12", gifWithCodeSize(12),
         "damaged GIF picture (a frame's LZW code size of 12 bits, more than 8)"},
        {"gif code size 9", gifWithCodeSize(9), "damaged GIF picture (a frame's LZW code size of 9 bits, more than 8)"},
        {"bmp cut in its header", cut(bmp, 20), "truncated BMP picture"},
        {"bmp cut in its pixels", cut(bmp, bmp.size() - 1),
         "truncated BMP picture (its 3 x 2 pixels end at byte 78, the file has 77)"},
        {"bmp header only", bmpHeaderOnly(8192, 8192),
         "truncated BMP picture (its 8192 x 8192 pixels end at byte 201326646, the file has 54)"},
        {"bmp of 16384 x 16384", bmpHeaderOnly(16384, 16384),
         "picture of 16384 x 16384 pixels has more than the 134217728 pixels a picture may have (16384 x 8192)"},
        {"bmp 2 bits", bmpField(28, 2), "BMP pictures of 2 bits a pixel are not read (1, 4, 8, 16, 24 and 32 are)"},
        {"bmp masks on 8 bits", bmpWith([](BmpPicture& p) {
             p.bits = 8;
             p.compression = 3;
             p.masks = {0xE0, 0x1C, 0x03};
             p.rows = {Bytes(3, 0), Bytes(3, 0)};
         }),
         "damaged BMP picture (colour masks on 8 bits a pixel)"},
        {"bmp mask past 16 bits", bmpWith([](BmpPicture& p) {
             p.bits = 16;
             p.compression = 3;
             // Red's bits 16 to 20 lie outside a 16-bit pixel; the green and blue masks fit.
             p.masks = {0x1F0000, 0x07E0, 0x001F};
             p.rows = {Bytes(6, 0), Bytes(6, 0)};
         }),
         "damaged BMP picture (bad colour masks)"},
        {"bmp run-length coded", bmpField(30, 1), "compressed BMP pictures are not read (only uncompressed ones are)"},
        {"bmp zero width", bmpField(18, 0), "damaged BMP picture (a picture without pixels)"},
        {"bmp most negative height", bmpField(22, 0x80000000u),
         "picture of 3 x 2147483648 pixels is larger than 16384 x 16384"},
        {"bmp too wide", bmpField(18, 16385), "picture of 16385 x 2 pixels is larger than 16384 x 16384"},
        {"bmp header size", bmpField(14, 39), "damaged BMP picture (bad header size)"},
        {"bmp pixels inside the header", bmpField(10, 20), "damaged BMP picture (pixels overlap the header)"},
        {"bmp pixels past the end", bmpField(10, 0x7FFFFFFF),
         "truncated BMP picture (its 3 x 2 pixels end at byte 2147483671, the file has 78)"},
        {"bmp colour count", bmpWith([](BmpPicture& p) {
             p.bits = 1;
             // Three entries of 4 bytes, where one bit can name only two.
             p.palette.assign(3 * 4, 0);
             p.rows = {{0}, {0}};
         }),
         "damaged BMP picture (bad colour count)"},
        {"bmp scattered masks", bmpWith([](BmpPicture& p) {
             p.bits = 32;
             p.compression = 3;
             // 0xF0F0 has a gap between bits 7 and 12 and so isn't one run of bits. The other two
             // are, and none overlap.
             p.masks = {0x0000F0F0, 0x00FF0000, 0xFF000000};
             p.rows = {Bytes(12, 0), Bytes(12, 0)};
         }),
         "damaged BMP picture (bad colour masks)"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<DamagedCase>& param) {
                             // gtest takes only letters, digits and underscores here: "png header
                             // crc" becomes png_header_crc. The cast keeps a negative char from
                             // isalnum, for which it is undefined.
                             std::string name;
                             for (const char c : param.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Within the budgets: a scan count alone, text chunks of gigabytes, a
// damaged text chunk, ten thousand frames, frames restoring a large canvas.
TEST(DamagedInput, TheIntactFixturesDecode) {
    // gifOfFrames(10000) sits exactly on the limit that 10001 passes. If each of the 500 restoring
    // frames counted the whole 4096 x 4096 canvas, they would come to 8388608000 pixels, far past
    // the budget, so this GIF decodes only when a frame counts by its own size.
    for (const Bytes& bytes :
         {picturePng(), pictureJpeg(), pictureGif(), encodeBmp(pictureBmp()), gifOfFrames(10000),
          encodeGreyJpegOfManyScans(solidImage(16, 8, 90, 0, 0)), pngWithTextChunks(100, 8'000'000),
          withDamagedCrc(pngWithTextChunks(1, 100), "zTXt"), gifOfTinyFrames(4096, 4096, 500, 3)}) {
        const Result<void> outcome =
            decodeImageBytes(bytes.data(), bytes.size(), [](const RgbaImage&) { return Result<void>{}; });
        // gtest evaluates the message only on failure, so failure() isn't asked of a success.
        EXPECT_TRUE(outcome.ok()) << outcome.failure().detail << " in a fixture of " << bytes.size() << " bytes";
    }
}

// Every scan a pass over the blocks of its components: 694 scans of 65536
// blocks are more than the budget, though the coefficients fit in memory.
TEST(DamagedInput, AProgressiveJpegOfTooManyScanBlocksIsRefused) {
    // 65536 x 694 is 45481984 blocks, where 16777216 are enough for 256 such scans.
    const Bytes jpeg = manyScanJpeg(2048, 2048, 694, false, true);
    CountingSink sink;
    EXPECT_EQ(problemOf(decodeImageBytes(jpeg.data(), jpeg.size(), sink)),
              "progressive JPEG picture of 2048 x 2048 pixels whose scans decode more than 16777216 blocks in all");
    EXPECT_EQ(sink.frames, 0);
    // The same scans over a quarter of the blocks decode.
    const Bytes smaller = manyScanJpeg(1024, 1024, 694, false, true);
    // 16384 blocks x 694 scans are 11370496, within the budget. The sink still stood at 0, so the
    // 1 below is this picture's.
    EXPECT_TRUE(decodeImageBytes(smaller.data(), smaller.size(), sink).ok());
    EXPECT_EQ(sink.frames, 1);
}

// Clips of ordinary length at their tightest coding decode; past the work
// of 1310 frames of 320 x 240 an animation is refused before its frame.
TEST(DamagedInput, LongAnimationsDecodeWithinTheirBudget) {
    // A frame costs its pixels twice, once decoded and once changed: 2 x 76800 x 1310 = 201216000
    // of 201326592, and one more frame would pass that. 69 frames of 1200 x 1200 cost 198720000.
    for (const auto& [width, height, frames] : {std::tuple{320, 240, 1310}, {1200, 1200, 69}}) {
        const Bytes gif = gifOfSolidFrames(width, height, frames);
        CountingSink sink;
        const Result<void> outcome = decodeImageBytes(gif.data(), gif.size(), sink);
        EXPECT_TRUE(outcome.ok()) << outcome.failure().detail;
        EXPECT_EQ(sink.frames, frames) << width << " x " << height;
    }
    // At 2 x 16777216 a frame, six frames come to exactly 201326592, which is still allowed, and
    // the seventh goes past it.
    const Bytes gif = gifOfSolidFrames(4096, 4096, 7);
    CountingSink sink;
    EXPECT_EQ(problemOf(decodeImageBytes(gif.data(), gif.size(), sink)),
              "GIF animation whose frames decode and change more than 201326592 pixels in all, the most an "
              "animation may (as 1310 frames of 320 x 240): frame 7 on its canvas of 4096 x 4096 pixels goes past "
              "it");
    EXPECT_EQ(sink.frames, 6);
}

// A sink that fails at its first call, with a failure of its own.
class FailingSink final : public PictureSink {
public:
    Result<void> startPicture(int, int, RowOrder) override { return fail(); }
    // Returns nothing and so can't fail; the count shows whether rows still come after a failure.
    void takeRow(const std::uint8_t*) override { ++rows; }
    Result<void> finishPicture() override { return fail(); }
    Result<void> takeFrame(const RgbaImage&, std::span<const PixelRect>) override { return fail(); }
    Failure fail() {
        ++calls;
        return Failure{Failed::Writing, ENOSPC, "the sink's own"};
    }
    int calls = 0, rows = 0;
};

void expectTheSinksFailure(const Result<void>& outcome) {
    // Ends this helper before failure() is read from a success, though not the test that called
    // it.
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure().what, Failed::Writing);
    EXPECT_EQ(outcome.failure().error, ENOSPC);
    EXPECT_EQ(outcome.failure().detail, "the sink's own");
}

// The failure comes back as the sink or consumer made it, and nothing more is decoded.
TEST(DamagedInput, TheSinksFailureEndsTheDecodingUnchanged) {
    for (const Bytes& bytes : {picturePng(), pictureJpeg(), pictureGif(), encodeBmp(pictureBmp())}) {
        FailingSink sink;
        expectTheSinksFailure(decodeImageBytes(bytes.data(), bytes.size(), sink));
        // One call means the decoder stopped at once: no finishPicture after a failed
        // startPicture, no second frame after a failed takeFrame.
        EXPECT_EQ(sink.calls, 1);
        EXPECT_EQ(sink.rows, 0);
        int frames = 0;
        expectTheSinksFailure(decodeImageBytes(bytes.data(), bytes.size(), [&frames](const RgbaImage&) {
            ++frames;
            return Result<void>(Failure{Failed::Writing, ENOSPC, "the sink's own"});
        }));
        // The GIF has two frames, so a count of 1 shows that the second was not handed over.
        EXPECT_EQ(frames, 1);
    }
}

// A file fails as it fails to open or read, or as its content does; the
// check before the work fails the same way without decoding.
TEST(DamagedInput, AFileFailsAsItFailsToOpenOrRead) {
    ScratchFolder folder;
    writeBytes(folder / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    writeBytes(folder / "picture.png", picturePng());
    // An error of 0 goes with content that was read and then refused. The folder has to be
    // reported as failing to open, though Linux lets open() succeed on one for reading.
    const struct {
        std::string path;
        Failed what;
        int error;
        std::string detail;
    } cases[] = {
        {folder / "missing.png", Failed::Opening, ENOENT, ""},
        {folder.path().string(), Failed::Opening, EISDIR, ""},
        {folder / "notes.txt", Failed::Input, 0, notAPictureText()},
    };
    for (const auto& c : cases) {
        CountingSink sink;
        for (const Result<void>& outcome : {decodeImageFile(c.path, sink), checkImageFile(c.path)}) {
            ASSERT_FALSE(outcome.ok()) << c.path;
            EXPECT_EQ(outcome.failure().what, c.what) << c.path;
            EXPECT_EQ(outcome.failure().error, c.error) << c.path;
            EXPECT_EQ(outcome.failure().detail, c.detail) << c.path;
        }
    }
    CountingSink sink;
    // An intact file in the same folder shows that the refusals above come from the files
    // themselves.
    EXPECT_TRUE(checkImageFile(folder / "picture.png").ok());
    EXPECT_TRUE(decodeImageFile(folder / "picture.png", sink).ok());
    EXPECT_EQ(sink.frames, 1);

    // /proc/self/mem opens and has nothing mapped at its start.
    const int fd = ::open("/proc/self/mem", O_RDONLY);
    char byte = 0;
    // errno tells something only right after a read that failed, and the order of the && keeps to
    // that; close() could change it.
    const bool readFails = fd >= 0 && ::read(fd, &byte, 1) < 0 && errno == EIO;
    if (fd >= 0) ::close(fd);
    // Leaves the test, so the descriptor is closed first. The checks above have already run and
    // still count.
    if (!readFails) GTEST_SKIP() << "/proc/self/mem does not fail with EIO here";
    for (const Result<void>& outcome : {decodeImageFile("/proc/self/mem", sink), checkImageFile("/proc/self/mem")}) {
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.failure().what, Failed::Reading);
        EXPECT_EQ(outcome.failure().error, EIO);
    }
}

}  // namespace
}  // namespace blokaro::test
