/*
 * Makes JPEG, PNG, BMP and GIF byte strings whose headers or coded data stand for far more work
 * than their length suggests. The JPEGs start in compress, which codes a small flat picture with
 * libjpeg; the frame header is then found by its marker and its size overwritten, so the coded
 * data no longer matches the claim. The PNGs come from libpng, with further chunks spliced in or a
 * checksum altered afterwards. The BMP header and the solid GIF are written byte by byte, the
 * latter with its own LZW coder. The functions share no state: each returns bytes of its own.
 */
#include "hostile_pictures.h"

#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace blokaro::test {

namespace {

// Low byte first, the order BMP fields use; PNG lengths and checksums need putBig32 instead.
void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putBig32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The first marker FF code at or after a JPEG's start of image.
std::size_t findMarker(const Bytes& jpeg, std::uint8_t code) {
    // Starts behind the two bytes of the start marker FF D8; the bound keeps the code byte at i +
    // 1 inside the data.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
    throw std::runtime_error("JPEG marker not found");
}

// Rewrites the size in the frame header that starts at the marker.
void claimSize(Bytes& jpeg, std::size_t marker, std::uint16_t width, std::uint16_t height) {
    // The marker (2 bytes), segment length (2) and sample precision (1) come first, so the height
    // is at offset 5 and the width at 7, both high byte first: 300 is stored as 01 2C. The file
    // keeps its length, so offsets found earlier stay valid.
    jpeg.at(marker + 5) = static_cast<std::uint8_t>(height >> 8);
    jpeg.at(marker + 6) = static_cast<std::uint8_t>(height);
    jpeg.at(marker + 7) = static_cast<std::uint8_t>(width >> 8);
    jpeg.at(marker + 8) = static_cast<std::uint8_t>(width);
}

Bytes compress(int width, int height, int components, const std::vector<jpeg_scan_info>& scans, bool arithmetic) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = components;
    compressor.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Needs in_color_space to be set already, and resets the coding choices, so arith_code and the
    // scan script must be set after it.
    jpeg_set_defaults(&compressor);
    compressor.arith_code = arithmetic ? TRUE : FALSE;
    if (!scans.empty()) {
        // libjpeg keeps only this pointer, so the script must live until the compression is
        // finished. A first scan that covers the DC coefficient alone makes the file progressive.
        compressor.scan_info = scans.data();
        compressor.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&compressor, TRUE);
    Bytes row(static_cast<std::size_t>(width * components), 90);
    for (int y = 0; y < height; ++y) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&compressor, &pointer, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    // jpeg_mem_dest allocates the buffer with malloc and may replace it as it grows; pointer and
    // size are final only after jpeg_finish_compress, and freeing it is left to the caller.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

void appendPng(png_structp png, png_bytep data, png_size_t count) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + count);
}
// Has to exist although there is nothing to flush: given a null flush function, libpng falls back
// to its own, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

void putChunk(Bytes& png, const char* type, const Bytes& data) {
    putBig32(png, static_cast<std::uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so it starts here, behind the length
    // field.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBig32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// count zero bytes deflated at the highest level, a block at a time.
Bytes deflatedZeros(std::size_t count) {
    z_stream stream{};
    deflateInit(&stream, 9);
    std::vector<Bytef> zeros(1 << 16, 0);
    Bytes out;
    std::vector<Bytef> chunk(1 << 16);
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t n = std::min(count, zeros.size());
        count -= n;
        // Z_FINISH goes with the last block: 100000 zeros are fed as 65536 without a flush, then
        // 34464 with Z_FINISH. A count of 0 still runs the loop once and gives a complete empty
        // stream.
        flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(n);
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

}  // namespace

Bytes bmpHeaderOnly(std::int32_t width, std::int32_t height) {
    // Rows are padded to whole 4-byte units: 3 pixels are 72 bits, rounded up to 3 units or 12
    // bytes. Widening before the multiplication keeps large widths from overflowing an int.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 24 + 31) / 32 * 4;
    // A negative height marks rows stored top down; the sign counts for nothing in the size but is
    // kept in the height field below.
    const std::uint64_t pixels = stride * static_cast<std::uint64_t>(height < 0 ? -height : height);
    Bytes out{'B', 'M'};
    put32(out, static_cast<std::uint32_t>(54 + pixels));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put32(out, 1 | 24u << 16);  // one plane, 24 bits
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(pixels));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    return out;
}

Bytes jpegHeaderOnly(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = compress(8, 8, 3, {}, false);
    // Baseline Huffman coding is what compress writes without a script or arithmetic coding, hence
    // C0; with another frame type findMarker would throw.
    claimSize(jpeg, findMarker(jpeg, 0xC0), width, height);
    const std::size_t scan = findMarker(jpeg, 0xDA);
    // The segment length counts its own two bytes but not the marker. Three components give a
    // length of 12, so the file ends 14 bytes after the start of the marker, before any coded
    // data.
    jpeg.resize(scan + 2 + static_cast<std::size_t>(jpeg.at(scan + 2) << 8 | jpeg.at(scan + 3)));
    return jpeg;
}

Bytes manyScanJpeg(std::uint16_t width, std::uint16_t height, int scans, bool colour, bool codedWhole) {
    const int components = colour ? 3 : 1;
    // The DC coefficients of all components in one scan, then each AC
    // coefficient of each component in scans of successive approximation,
    // from bit 10 down to bit 0, as far as the count goes.
    std::vector<jpeg_scan_info> script;
    // Fields are the component count, the component indices, the first and last coefficient, then
    // the previous and the new lowest bit. This scan is pushed whatever the count asked for.
    script.push_back({components, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int c = 0; c < components; ++c)
        for (int k = 1; k < 64; ++k) {
            // Leaves only the loop over k; the remaining components then stop here at once.
            if (static_cast<int>(script.size()) >= scans) break;
            // A first pass down to bit 10 and ten refinements make 11 scans per coefficient, so
            // grey has at most 1 + 63 x 11 = 694. With scans = 5 the script is the DC scan, then
            // coefficient 1 at 0-10, 10-9, 9-8 and 8-7. AC scans may hold only one component.
            script.push_back({1, {c}, k, k, 0, 10});
            for (int bit = 10; bit > 0 && static_cast<int>(script.size()) < scans; --bit)
                script.push_back({1, {c}, k, k, bit, bit - 1});
        }
    if (codedWhole) return compress(width, height, components, script, true);
    Bytes jpeg = compress(16, 16, components, script, true);
    claimSize(jpeg, findMarker(jpeg, 0xCA), width, height);  // progressive, arithmetic coding
    return jpeg;
}

Bytes arithmeticJpeg(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = compress(16, 16, 3, {}, true);
    claimSize(jpeg, findMarker(jpeg, 0xC9), width, height);  // sequential, arithmetic coding
    return jpeg;
}

Bytes solidPng(int width, int height, int colourType, int bitDepth) {
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point. png and info are assigned before it and
    // not changed after, so they can still be destroyed here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &bytes, appendPng, flushNothing);
    // Lifts libpng's default limit of a million pixels a side, which would otherwise reject larger
    // headers.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_compression_level(png, 9);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[2] = {{200, 100, 50}, {0, 0, 0}};
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, colours, 2);
    png_write_info(png, info);
    // The row length comes from libpng because depths below 8 pack pixels: 10 pixels of 1 bit take
    // 2 bytes. All zeros means black, or palette entry 0, and fully clear where there is an alpha
    // channel.
    std::vector<png_byte> row(png_get_rowbytes(png, info), 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

Bytes pngWithTextChunks(int count, std::size_t textBytes) {
    const Bytes picture = solidPng(1, 1, PNG_COLOR_TYPE_RGB, 8);
    // Keyword, its end, compression method 0, the deflated text.
    Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes deflated = deflatedZeros(textBytes);
    text.insert(text.end(), deflated.begin(), deflated.end());
    // IHDR takes 25 bytes: length 4, type 4, data 13, checksum 4. The text goes in before the
    // image data, so a reader going through the file in order meets it first.
    Bytes png(picture.begin(), picture.begin() + 8 + 25);  // the signature and IHDR
    for (int i = 0; i < count; ++i) putChunk(png, "zTXt", text);
    png.insert(png.end(), picture.begin() + 8 + 25, picture.end());
    return png;
}

Bytes pngWithTransparency() {
    PngPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.colourType = PNG_COLOR_TYPE_PALETTE;
    picture.palette = {200, 100, 50, 10, 20, 30};
    picture.paletteAlpha = {255, 0};
    picture.rows = {{0, 1}};
    return encodePng(picture);
}

Bytes withDamagedCrc(Bytes png, const std::string& type) {
    // Walks from chunk to chunk behind the 8-byte signature; 12 is the length, type and checksum
    // around the data, so even an empty IEND at the very end is checked. The type must have at
    // least four characters.
    for (std::size_t i = 8; i + 12 <= png.size();) {
        const std::size_t length = static_cast<std::size_t>(png[i]) << 24 | static_cast<std::size_t>(png[i + 1]) << 16 |
                                   static_cast<std::size_t>(png[i + 2]) << 8 | png[i + 3];
        if (std::memcmp(png.data() + i + 4, type.data(), 4) == 0) {
            png.at(i + 8 + length) ^= 0x01;
            return png;
        }
        i += 12 + length;
    }
    throw std::runtime_error("no " + type + " chunk");
}

Bytes gifOfTinyFrames(int width, int height, int frames, int disposal) {
    GifPicture gif{width, height, {0, 0, 0, 255, 255, 255}, {}};
    // Every frame is a copy of the same single pixel of index 1, white in this palette.
    gif.frames.assign(static_cast<std::size_t>(frames), GifFrame{0, 0, 1, 1, {1}, disposal, -1, 0, false, {}});
    return encodeGif(gif);
}

namespace {

void put16(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// count pixels of one index as LZW codes of 2-bit pixels: each code the
// longest run in the table, which grows a pixel a code until it holds 4096
// codes, and no clear code after the first.
Bytes solidLzw(int index, std::uint64_t count) {
    constexpr int CodeSize = 2, Clear = 1 << CodeSize, End = Clear + 1;
    Bytes data;
    std::uint64_t bits = 0;
    int held = 0, width = CodeSize + 1, next = End + 1;
    const auto emit = [&](int code) {
        // Codes are packed lowest bit first; fewer than 8 bits stay held between calls.
        bits |= static_cast<std::uint64_t>(code) << held;
        for (held += width; held >= 8; held -= 8, bits >>= 8) data.push_back(static_cast<std::uint8_t>(bits));
    };
    emit(Clear);
    std::uint64_t longest = 1;
    for (std::uint64_t left = count; left > 0;) {
        const std::uint64_t run = std::min(longest, left);
        emit(run == 1 ? index : End + static_cast<int>(run) - 1);  // the run of n pixels is code End + n - 1
        left -= run;
        // A decoder's table lags one entry behind, so the width is tested before next is raised.
        // Codes index, 6 and 7 go out in 3 bits; next is then 8 and the following code takes 4.
        // Widths stop at 12 bits.
        if (next >= 1 << width && width < 12) ++width;
        if (next < 4096) {
            // Each full run names the entry the decoder is just about to make, so runs go 1, 2, 3
            // and on up to 4091 pixels, which is code 4095. Only the last run can be shorter: 7
            // pixels split into 1, 2, 3 and 1.
            if (run == longest) ++longest;
            ++next;
        }
    }
    emit(End);
    if (held > 0) data.push_back(static_cast<std::uint8_t>(bits));
    Bytes blocks{CodeSize};
    // A block's length is a single byte, hence pieces of at most 255; the zero length after the
    // loop ends the data.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, data.size() - at);
        blocks.push_back(static_cast<std::uint8_t>(size));
        blocks.insert(blocks.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    blocks.push_back(0);
    return blocks;
}

}  // namespace

Bytes gifOfSolidFrames(int width, int height, int frames) {
    Bytes gif{'G', 'I', 'F', '8', '9', 'a'};
    put16(gif, width);
    put16(gif, height);
    // F1 announces a global table of four colours, followed by background index and aspect ratio,
    // then red, blue, black and white. Four entries match the 2-bit pixels of solidLzw.
    gif.insert(gif.end(), {0xF1, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255});
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // Both pictures are coded once and copied into alternate frames, so more frames cost only
    // copying.
    const Bytes coded[] = {solidLzw(0, pixels), solidLzw(1, pixels)};
    for (int frame = 0; frame < frames; ++frame) {
        // A graphic control block with no delay or transparency, then the start of an image
        // descriptor at the top left corner; the size and a zero flag byte (no local table, not
        // interlaced) complete it.
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0});
        put16(gif, width);
        put16(gif, height);
        gif.push_back(0);
        const Bytes& lzw = coded[frame % 2];
        gif.insert(gif.end(), lzw.begin(), lzw.end());
    }
    gif.push_back(0x3B);
    return gif;
}

}  // namespace blokaro::test
