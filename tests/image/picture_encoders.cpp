/*
 * Builds image files in memory from known pixels: PNG through libpng, JPEG through libjpeg, GIF
 * through giflib and BMP byte by byte. Each encoder takes a picture description or an RgbaImage
 * and returns the stream as a byte vector. The PNG functions share writePng and the JPEG ones
 * compressJpeg, while the GIF and BMP helpers fill in a description for encodeGif or work with
 * encodeBmp. Failures in libpng and giflib become exceptions, but libjpeg's standard handler ends
 * the process. The noise comes from a fixed recurrence, so a seed gives the same picture on every
 * run.
 */
#include "picture_encoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace blokaro::test {

namespace {

// libpng calls this many times per picture; the pointer is the vector that writePng registered
// with png_set_write_fn.
void appendToBytes(png_structp png, png_bytep data, png_size_t count) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + count);
}
// Given a null flush function, libpng would fall back to its own, which takes the io pointer for a
// FILE.
void flushNothing(png_structp) {}

// Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12. Higher bits of v are dropped.
void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

namespace {

// The picture's header and, unless headerOnly, its pixels. A header alone may
// claim any size: libpng's own limits are lifted for it.
Bytes writePng(const PngPicture& picture, bool headerOnly) {
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // The write struct is freed before the exception leaves.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &bytes, appendToBytes, flushNothing);
    // Must come before png_set_IHDR, which checks the size against these limits.
    if (headerOnly) png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 picture.bitDepth, picture.colourType, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Stops at the last whole entry: a palette of 7 bytes gives two colours.
    for (std::size_t i = 0; i + 2 < picture.palette.size(); i += 3)
        palette.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!picture.paletteAlpha.empty())
        png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()), nullptr);
    png_color_16 grey{};
    // For a grey picture tRNS holds one sample value that counts as clear, not a list of alphas as
    // for a palette.
    if (picture.transparentGrey) {
        grey.gray = *picture.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // png_write_info has put out the signature and the chunks ahead of the pixels. A header-only
    // stream ends there, with no IDAT and no IEND.
    if (!headerOnly) {
        std::vector<png_bytep> rows;
        // png_write_image reads height pointers, once per pass when interlaced, so picture.rows
        // must hold that many full rows. It only reads through them, hence the const_cast.
        for (const Bytes& row : picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
        png_write_image(png, rows.data());
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace

Bytes encodePng(const PngPicture& picture) { return writePng(picture, false); }

Bytes encodeRgbaPng(const RgbaImage& image, bool interlaced) {
    PngPicture picture{image.width, image.height, PNG_COLOR_TYPE_RGBA, 8, interlaced, {}, {}, {}, {}};
    for (int y = 0; y < image.height; ++y) picture.rows.emplace_back(image.row(y), image.row(y) + image.rowBytes());
    return encodePng(picture);
}

// A width or height of 0 or above 0x7FFFFFFF is outside PNG's range: libpng refuses it and
// writePng throws.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height, bool interlaced) {
    PngPicture picture;
    picture.interlaced = interlaced;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.colourType = PNG_COLOR_TYPE_RGB;
    return writePng(picture, true);
}

namespace {

// components of each pixel, in the colour space they stand for; configure
// sets the scans after the defaults.
Bytes compressJpeg(const RgbaImage& image, int components, int quality,
                   const std::function<void(jpeg_compress_struct&)>& configure) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and enlarges the memory itself. buffer and
    // size are final only after jpeg_finish_compress, and freeing the memory is left to the
    // caller.
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(image.width);
    compressor.image_height = static_cast<JDIMENSION>(image.height);
    compressor.input_components = components;
    // Must be set before jpeg_set_defaults, which chooses the colour space of the file from it.
    compressor.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, TRUE);
    // After the defaults, which clear any scan script, and before jpeg_start_compress, which reads
    // it.
    configure(compressor);
    jpeg_start_compress(&compressor, TRUE);
    Bytes row(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(components));
    for (int y = 0; y < image.height; ++y) {
        // Keeps the first components channels of each RGBA pixel: with 3 components, x = 2 and c =
        // 1, byte 9 of the image row goes to byte 7 here. With 4, the alpha byte serves as the
        // fourth ink.
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x * components + c)] = image.row(y)[4 * x + c];
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&compressor, &pointer, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

}  // namespace

Bytes encodeJpeg(const RgbaImage& image, int components, bool progressive, int quality) {
    return compressJpeg(image, components, quality, [progressive](jpeg_compress_struct& compressor) {
        if (progressive) jpeg_simple_progression(&compressor);
    });
}

Bytes encodeGreyJpegOfManyScans(const RgbaImage& image) {
    // The DC coefficients in one scan, then each AC coefficient on its own in
    // ten scans of successive approximation, from bit 9 down to bit 0.
    std::vector<jpeg_scan_info> scans;
    // The fields are the number of components, their indices, the first and last coefficient, then
    // the previous and the new lowest bit.
    scans.push_back({1, {0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        // The first scan of a coefficient sends it without its low 9 bits; the refinements then go
        // (9, 8), (8, 7) down to (1, 0). That makes 1 + 63 * 10 = 631 scans.
        scans.push_back({1, {0}, k, k, 0, 9});
        for (int bit = 9; bit > 0; --bit) scans.push_back({1, {0}, k, k, bit, bit - 1});
    }
    // The compressor keeps a pointer to the script, so scans has to live until compressJpeg
    // returns.
    return compressJpeg(image, 1, 95, [&scans](jpeg_compress_struct& compressor) {
        compressor.scan_info = scans.data();
        compressor.num_scans = static_cast<int>(scans.size());
    });
}

namespace {

// giflib takes any return value other than the requested count as a failed write.
int appendGifBytes(GifFileType* gif, const GifByteType* data, int count) {
    auto* bytes = static_cast<Bytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + count);
    return count;
}

// giflib makes maps only for a power of two entries and returns null for other counts. The map is
// a copy of the colours, and the caller frees it.
ColorMapObject* colourMap(const std::vector<std::uint8_t>& rgb) {
    const int count = static_cast<int>(rgb.size() / 3);
    std::vector<GifColorType> colours(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return GifMakeMapObject(count, colours.data());
}

void check(int status) {
    if (status != GIF_OK) throw std::runtime_error("giflib could not write the fixture");
}

}  // namespace

Bytes encodeGif(const GifPicture& picture) {
    Bytes bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendGifBytes, &error);
    if (gif == nullptr) throw std::runtime_error("giflib could not start the fixture");
    // The control blocks below belong to GIF89a. The version goes out with the screen descriptor,
    // so it has to be chosen first.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = colourMap(picture.palette);
    check(EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, global));
    // giflib has made its own copy of the map by now; the same holds for the local maps below.
    GifFreeMapObject(global);
    for (const GifFrame& frame : picture.frames) {
        // A control block applies to the image that follows it, so it is written before the
        // frame's descriptor. A transparent index of -1 leaves the transparency flag off.
        GraphicsControlBlock control{};
        control.DisposalMode = frame.disposal;
        control.DelayTime = frame.delay;
        control.TransparentColor = frame.transparent;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
        ColorMapObject* local = frame.localPalette.empty() ? nullptr : colourMap(frame.localPalette);
        check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local));
        if (local != nullptr) GifFreeMapObject(local);
        // giflib takes the lines in the order they are stored: interlaced, by passes.
        std::vector<int> order;
        // For 10 lines the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9.
        if (frame.interlaced) {
            const int start[] = {0, 4, 2, 1};
            const int step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < frame.height; y += step[pass]) order.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y) order.push_back(y);
        }
        for (const int y : order) {
            // EGifPutLine may mask the pixels in place, so it gets a copy of the line. indices
            // must hold width * height values.
            std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                           frame.indices.begin() + (y + 1) * frame.width);
            check(EGifPutLine(gif, line.data(), frame.width));
        }
    }
    // Closing writes the trailer and frees gif, so bytes is complete only after this call.
    check(EGifCloseFile(gif, &error));
    return bytes;
}

Bytes encodeBmp(const BmpPicture& picture) {
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take
    // 3 words or 12 bytes.
    const std::size_t stride =
        (static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.bits) + 31) / 32 * 4;
    // With a 40-byte header the masks follow it and push the pixels back; a longer header holds
    // them inside, where headerSize already counts them.
    const std::size_t maskBytes = picture.headerSize == 40 ? picture.masks.size() * 4 : 0;
    const std::size_t offset = 14 + picture.headerSize + maskBytes + picture.palette.size();
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<std::uint32_t>(offset + stride * static_cast<std::size_t>(picture.height)));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(offset));
    Bytes header;
    put32(header, picture.headerSize);
    put32(header, static_cast<std::uint32_t>(picture.width));
    // A negative height marks rows stored top down; the cast keeps its two's complement, so -2 is
    // written as 0xFFFFFFFE.
    put32(header, static_cast<std::uint32_t>(picture.topDown ? -picture.height : picture.height));
    put16(header, 1);
    put16(header, static_cast<unsigned>(picture.bits));
    put32(header, picture.compression);
    put32(header, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(picture.height)));
    put32(header, 2835);
    put32(header, 2835);
    put32(header, static_cast<std::uint32_t>(picture.palette.size() / 4));
    put32(header, 0);
    if (picture.headerSize > 40)
        for (const std::uint32_t mask : picture.masks) put32(header, mask);
    // Fills a longer header with zeros after the masks, so that its length agrees with headerSize
    // and with the pixel offset computed above.
    header.resize(picture.headerSize, 0);
    out.insert(out.end(), header.begin(), header.end());
    if (picture.headerSize == 40)
        for (const std::uint32_t mask : picture.masks) put32(out, mask);
    out.insert(out.end(), picture.palette.begin(), picture.palette.end());
    for (int n = 0; n < picture.height; ++n) {
        // picture.rows runs from the top, so a bottom-up file starts with the last one.
        Bytes row = picture.rows[static_cast<std::size_t>(picture.topDown ? n : picture.height - 1 - n)];
        row.resize(stride, 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

RgbaImage solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = a;
    }
    return image;
}

Bytes growingBlockGif(const std::vector<std::uint8_t>& palette) {
    GifPicture gif{64, 48, palette, {}};
    for (int n = 0; n < 3; ++n) {
        const int side = 16 * (n + 1);
        GifFrame frame{0, 0,  side, side,  std::vector<std::uint8_t>(static_cast<std::size_t>(side * side), 0),
                       0, -1, 0,    false, {}};
        // Runs of five equal pixels counted across row ends, which shifts the stripes from row to
        // row. n moves the colours on by one per frame: i = 17 in frame 1 gives (3 + 1) % 4 = 0.
        for (std::size_t i = 0; i < frame.indices.size(); ++i)
            frame.indices[i] = static_cast<std::uint8_t>((i / 5 + static_cast<std::size_t>(n)) % 4);
        gif.frames.push_back(frame);
    }
    return encodeGif(gif);
}

RgbaImage noisyPicture(int width, int height, std::uint32_t seed) {
    RgbaImage picture = solidImage(width, height, 0, 0, 0);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // Unsigned arithmetic wraps modulo 2^32. The value is taken from bits 16 to 23, since the
        // lowest bits of such a recurrence repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        const auto value = static_cast<std::uint8_t>(seed >> 16);
        // Every fourth byte is alpha: 40 stays 40, while 64 and above become 255, so about a
        // quarter of the pixels are clear or nearly so.
        picture.pixels[i] = i % 4 == 3 ? (value < 64 ? value : 255) : value;
    }
    return picture;
}

// rects is output only: its old contents are overwritten. seed advances in the caller, so
// successive calls paint different places. The canvas must be at least 1 x 1, because next divides
// by its argument.
void repaintAtRandom(RgbaImage& canvas, std::uint32_t& seed, std::span<PixelRect> rects) {
    const auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(below));
    };
    for (PixelRect& rect : rects) {
        rect.left = next(canvas.width);
        rect.top = next(canvas.height);
        // Never empty and never past the edge: with width 10 and left 7, next(3) gives 0 to 2 and
        // right is 8 to 10.
        rect.right = rect.left + 1 + next(canvas.width - rect.left);
        rect.bottom = rect.top + 1 + next(canvas.height - rect.top);
        // noisyPicture takes the seed by value, so painting does not advance it. Where rectangles
        // overlap, the later one stays on top.
        const RgbaImage paint = noisyPicture(rect.right - rect.left, rect.bottom - rect.top, seed);
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memcpy(canvas.row(y) + 4 * rect.left, paint.row(y - rect.top), paint.rowBytes());
    }
}

// bits must be 24 or 32, as no other packing is made here. The rows are listed from the top
// whatever topDown says, since encodeBmp puts them in file order.
BmpPicture bmpOf(const RgbaImage& image, int bits, bool topDown) {
    BmpPicture bmp{image.width, image.height, bits, topDown, 40, 0, {}, {}, {}};
    for (int y = 0; y < image.height; ++y) {
        Bytes row;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.row(y) + 4 * x;
            row.insert(row.end(), {p[2], p[1], p[0]});
            if (bits == 32) row.push_back(0);
        }
        bmp.rows.push_back(row);
    }
    return bmp;
}

RgbaImage wavesPicture() {
    RgbaImage image = solidImage(300, 170, 0, 0, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            // 299 and 169 are the last column and row, so red and green each run from exactly 0 to
            // 255.
            p[0] = static_cast<std::uint8_t>(x * 255 / 299);
            p[1] = static_cast<std::uint8_t>(y * 255 / 169);
            // Reaches 299 * 169 / 64 = 789 before the remainder, so blue climbs and falls back to
            // 0 three times towards the bottom right corner.
            p[2] = static_cast<std::uint8_t>((x * y / 64) % 256);
        }
    return image;
}

}  // namespace blokaro::test
