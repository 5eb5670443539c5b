#pragma once
// Tiny PNG, JPEG, GIF and BMP files from known pixels, made in memory with
// the same libraries the decoders use (BMP by hand), for the tests.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/picture_sink.h"
#include "image/rgba_image.h"

namespace blokaro::test {

using Bytes = std::vector<std::uint8_t>;

struct PngPicture {
    int width = 0;
    int height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<Bytes> rows;                       // as PNG packs them; 16-bit samples high byte first
    std::vector<std::uint8_t> palette;             // red, green, blue per entry
    std::vector<std::uint8_t> paletteAlpha;        // tRNS of a palette picture
    std::optional<std::uint16_t> transparentGrey;  // tRNS of a grey picture
};
Bytes encodePng(const PngPicture& picture);
// 8-bit RGBA, one row after the other.
Bytes encodeRgbaPng(const RgbaImage& image, bool interlaced = false);
// Only the signature and the header, for sizes no test should allocate.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height, bool interlaced = false);

// components 1 (grey: the red channel), 3 or 4 (CMYK as stored: the four channels).
Bytes encodeJpeg(const RgbaImage& image, int components, bool progressive, int quality = 95);
// A progressive grey JPEG of 631 scans: the DC coefficients in one, each AC
// coefficient in ten.
Bytes encodeGreyJpegOfManyScans(const RgbaImage& image);

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // width x height
    int disposal = 0;
    int transparent = -1;
    int delay = 0;
    bool interlaced = false;
    std::vector<std::uint8_t> localPalette;  // red, green, blue per entry; empty: the global one
};
struct GifPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> palette;  // a power of two entries of red, green, blue
    std::vector<GifFrame> frames;
};
Bytes encodeGif(const GifPicture& picture);
// Three 64 x 48 frames in the four colours of palette (red, green, blue each)
// over its first: a block growing from the corner, 16, 32 and 48 pixels a side.
Bytes growingBlockGif(const std::vector<std::uint8_t>& palette);

// A BMP with a BITMAPINFOHEADER (or headerSize bytes of header): rows bottom
// up unless topDown, each padded to 4 bytes from the packed pixels given.
struct BmpPicture {
    int width = 0, height = 0;
    int bits = 24;
    bool topDown = false;
    std::uint32_t headerSize = 40;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks;   // red, green, blue (and alpha) for BI_BITFIELDS
    std::vector<std::uint8_t> palette;  // blue, green, red, 0 per entry
    std::vector<Bytes> rows;            // unpadded, top row first
};
Bytes encodeBmp(const BmpPicture& picture);

// The packed rows of an encodeBmp picture of the image: 24 bits a pixel
// (blue, green, red) or 32 (the same and a 0 byte).
BmpPicture bmpOf(const RgbaImage& image, int bits = 24, bool topDown = false);

// 300 x 170 colour waves, as a photograph gives them: not 4:3, so every fit
// differs; smooth enough for the levels to vary, while the colour cells
// need many pairs.
RgbaImage wavesPicture();

// width x height of one colour.
RgbaImage solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
// Random colours and alphas, clear and opaque runs among them.
RgbaImage noisyPicture(int width, int height, std::uint32_t seed);
// Paints each rectangle of rects at a place drawn from seed with new noise,
// as an animation's frame changes parts of its canvas, and says where.
void repaintAtRandom(RgbaImage& canvas, std::uint32_t& seed, std::span<PixelRect> rects);

}  // namespace blokaro::test
