// PNG through libpng: every bit depth and colour type, tRNS and interlacing,
// expanded to 8-bit RGBA (16-bit samples scaled, not cut). Rows are passed
// on as libpng makes them; only an interlaced picture is held whole. The
// chunks that do not change the pixels (text, colour profiles and the like)
// are skipped unread, and a tRNS chunk must pass its CRC like the critical ones.
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "image/decoders.h"

namespace blokaro::decoding {

namespace {

// The largest chunk libpng may allocate for (PLTE and tRNS are under 1 KB),
// and how many of the chunks it keeps it may keep.
constexpr png_alloc_size_t MostChunkBytes = 1 << 20;
constexpr png_uint_32 MostKeptChunks = 64;

// Follows the chunks as their bytes go by and checks the CRC of tRNS:
// libpng takes a damaged ancillary chunk for a warning and drops it, which
// for tRNS changes every transparent pixel.
class ChunkWatcher {
public:
    // True while the bytes are whole; false once a tRNS chunk failed its CRC.
    [[nodiscard]] bool see(const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (!step(bytes[i])) return false;
        return true;
    }

private:
    enum class Part { Signature, Header, Data, Crc };

    [[nodiscard]] bool step(std::uint8_t byte) {
        switch (part_) {
        case Part::Signature:
            if (++seen_ == 8) next(Part::Header);
            return true;
        case Part::Header:
            header_[seen_++] = byte;
            if (seen_ == 8) {
                length_ = static_cast<std::uint32_t>(header_[0]) << 24 | static_cast<std::uint32_t>(header_[1]) << 16 |
                          static_cast<std::uint32_t>(header_[2]) << 8 | header_[3];
                checked_ = std::memcmp(header_ + 4, "tRNS", 4) == 0;
                if (checked_) crc_ = crc32(crc32(0, nullptr, 0), header_ + 4, 4);
                next(length_ == 0 ? Part::Crc : Part::Data);
            }
            return true;
        case Part::Data:
            if (checked_) crc_ = crc32(crc_, &byte, 1);
            if (++seen_ == length_) next(Part::Crc);
            return true;
        case Part::Crc:
            stored_ = stored_ << 8 | byte;
            if (++seen_ < 4) return true;
            const bool whole = !checked_ || stored_ == crc_;
            next(Part::Header);
            return whole;
        }
        return true;
    }
    void next(Part part) {
        part_ = part;
        seen_ = 0;
        stored_ = 0;
    }

    Part part_ = Part::Signature;
    std::uint32_t seen_ = 0;
    std::uint8_t header_[8] = {};
    std::uint32_t length_ = 0;
    bool checked_ = false;
    uLong crc_ = 0;
    std::uint32_t stored_ = 0;
};

struct PngReading {
    ByteInput& input;
    std::string problem;  // the library's reason, kept for the message
    bool ranOut = false;  // the input ended before the picture did
    ChunkWatcher chunks;
};

void readBytes(png_structp png, png_bytep into, png_size_t count) {
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    if (reading->input.read(into, count) != count) {
        reading->ranOut = true;
        png_error(png, "unexpected end of file");
    }
    if (!reading->chunks.see(into, count)) png_error(png, "tRNS: CRC error");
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

// What the header says, read before any pixel.
struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    std::uint64_t rowBytes = 0;  // as stored, before any expansion
};

// These hold no C++ objects with destructors: an error longjmps back here,
// past libpng's own frames only.
[[nodiscard]] bool readHeader(png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // the caller applies its own limit
    png_set_chunk_malloc_max(png, MostChunkBytes);
    png_set_chunk_cache_max(png, MostKeptChunks);
    // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped: none of
    // the others changes the pixels as they are read here.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    header.rowBytes = png_get_rowbytes(png, info);
    return true;
}

[[nodiscard]] bool prepareRows(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(png_get_image_width(png, info)) * 4)
        png_error(png, "unexpected row layout");
    return true;
}

[[nodiscard]] bool readRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_row(png, row, nullptr);
    return true;
}

[[nodiscard]] bool readWhole(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_image(png, rows);
    return true;
}

[[nodiscard]] bool readEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_end(png, nullptr);
    return true;
}

// The header is always the first chunk: its size and what it takes are
// checked before libpng reads on.
constexpr std::size_t HeaderEnd = 29;

Result<void> checkBudgets(const PngHeader& header) {
    // Inflating costs time too: a picture of wide samples is a deal more work than its pixels.
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (pixels > MaxPixelWork) return tooManyPixels(header.width, header.height);
    const std::uint64_t work = pixels + header.rowBytes * header.height / 4;
    if (work > MaxPixelWork)
        return refused("PNG picture of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                       " pixels is too much work: its pixels and a quarter of its " +
                       std::to_string(header.rowBytes * header.height) + " decoded bytes come to " +
                       std::to_string(work) + ", more than the " + std::to_string(MaxPixelWork) +
                       " a picture may have");
    // The passes of an interlaced picture each fill some of every row: it is
    // complete only at the end, and held whole till then.
    if (header.interlaced && pixels * 4 > MaxPictureMemory)
        return tooMuchMemory("interlaced PNG picture", header.width, header.height, pixels * 4);
    return {};
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

Result<void> decodePng(ByteInput& input, PictureSink& sink) {
    std::uint8_t start[HeaderEnd];
    const std::size_t got = input.read(start, sizeof start);
    if (got == sizeof start && std::memcmp(start + 12, "IHDR", 4) == 0) {
        PngHeader header;
        header.width = bigEndian32(start + 16);
        header.height = bigEndian32(start + 20);
        if (header.width > MaxImageSide || header.height > MaxImageSide) return tooLarge(header.width, header.height);
        static const std::uint8_t Channels[] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
        const std::uint8_t channels = start[25] < sizeof Channels ? Channels[start[25]] : 0;
        header.rowBytes = (std::uint64_t{header.width} * channels * start[24] + 7) / 8;
        header.interlaced = start[28] != 0;
        if (Result<void> allowed = checkBudgets(header); !allowed) return allowed;
    }
    PrefixedInput whole(start, got, input);
    PngReading reading{whole, {}, false, {}};
    PngDecoder decoder(reading);
    if (!decoder.ready()) return outOfMemory();
    png_set_read_fn(decoder.png(), &reading, readBytes);

    auto failure = [&reading] {
        return reading.ranOut ? truncated(ImageKind::Png) : damaged(ImageKind::Png, reading.problem);
    };
    PngHeader header;
    if (!readHeader(decoder.png(), decoder.info(), header)) return failure();
    if (!sizeAllowed(header.width, header.height)) return tooLarge(header.width, header.height);
    if (Result<void> allowed = checkBudgets(header); !allowed) return allowed;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    RgbaImage picture;
    if (header.interlaced && !allocate(picture, width, height)) return outOfMemory();
    if (!prepareRows(decoder.png(), decoder.info())) return failure();
    if (Result<void> started = sink.startPicture(width, height, RowOrder::TopDown); !started) return started;
    if (header.interlaced) {
        std::vector<png_bytep> rows(header.height);
        for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = picture.row(y);
        if (!readWhole(decoder.png(), rows.data())) return failure();
        for (int y = 0; y < height; ++y) sink.takeRow(picture.row(y));
    } else {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
        for (int y = 0; y < height; ++y) {
            if (!readRow(decoder.png(), row.data())) return failure();
            sink.takeRow(row.data());
        }
    }
    if (!readEnd(decoder.png())) return failure();
    return sink.finishPicture();
}

}  // namespace blokaro::decoding
