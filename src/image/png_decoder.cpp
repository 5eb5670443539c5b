// PNG through libpng: every bit depth and colour type, tRNS and interlacing,
// expanded to 8-bit RGBA (16-bit samples scaled, not cut).
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "image/decoders.h"

namespace blokaro::decoding {

namespace {

struct PngReading {
    ByteInput& input;
    std::string problem;  // the library's reason, kept for the message
    bool ranOut = false;  // the input ended before the picture did
};

void readBytes(png_structp png, png_bytep into, png_size_t count) {
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    if (reading->input.read(into, count) != count) {
        reading->ranOut = true;
        png_error(png, "unexpected end of file");
    }
}

[[noreturn]] void stopOnError(png_structp png, png_const_charp message) {
    auto* reading = static_cast<PngReading*>(png_get_error_ptr(png));
    if (reading->problem.empty()) reading->problem = message;
    png_longjmp(png, 1);
}

// Damaged ancillary chunks are only warnings to libpng; the picture still decodes.
void ignoreWarning(png_structp, png_const_charp) {}

// Owns the library's structures on every way out.
class PngDecoder {
public:
    explicit PngDecoder(PngReading& reading)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, stopOnError, ignoreWarning)) {
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
    }
    ~PngDecoder() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    bool ready() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_ = nullptr;
};

// These two hold no C++ objects with destructors: an error longjmps back
// here, past libpng's own frames only.
[[nodiscard]] bool readHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // the caller applies its own limit
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    return true;
}

[[nodiscard]] bool readPixels(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(png_get_image_width(png, info)) * 4)
        png_error(png, "unexpected row layout");
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// The header is always the first chunk: its size is checked before libpng
// is given a picture it would try to hold.
constexpr std::size_t HeaderEnd = 24;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

DecodeOutcome decodePng(ByteInput& input, const FrameConsumer& consumer) {
    std::uint8_t start[HeaderEnd];
    const std::size_t got = input.read(start, sizeof start);
    if (got == sizeof start && std::memcmp(start + 12, "IHDR", 4) == 0) {
        const std::uint32_t width = bigEndian32(start + 16);
        const std::uint32_t height = bigEndian32(start + 20);
        if (width > MaxImageSide || height > MaxImageSide) return {tooLarge(width, height)};
    }
    PrefixedInput whole(start, got, input);
    PngReading reading{whole, {}, false};
    PngDecoder decoder(reading);
    if (!decoder.ready()) return {"out of memory"};
    png_set_read_fn(decoder.png(), &reading, readBytes);

    auto failure = [&reading] {
        return DecodeOutcome{reading.ranOut ? truncated(ImageKind::Png) : damaged(ImageKind::Png, reading.problem)};
    };
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!readHeader(decoder.png(), decoder.info(), width, height)) return failure();
    if (!sizeAllowed(width, height)) return {tooLarge(width, height)};

    RgbaImage image;
    if (!allocate(image, static_cast<int>(width), static_cast<int>(height))) return {"out of memory"};
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.row(static_cast<int>(y));
    if (!readPixels(decoder.png(), decoder.info(), rows.data())) return failure();
    if (!consumer(image)) return {"", true};
    return {};
}

}  // namespace blokaro::decoding
