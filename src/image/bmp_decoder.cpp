// BMP: BITMAPINFOHEADER and its later versions, uncompressed 1, 4, 8, 16, 24
// and 32 bits a pixel, bottom-up or top-down, with colour masks
// (BI_BITFIELDS, BI_ALPHABITFIELDS) at 16, 24 and 32 bits. Every header
// field is checked before it is used, the pixels the header claims against
// the file's length; rows are read and passed on one at a time.
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "image/decoders.h"

namespace blokaro::decoding {

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t LargestInfoHeader = 124;  // BITMAPV5HEADER
constexpr std::uint32_t Uncompressed = 0;         // BI_RGB
constexpr std::uint32_t BitFields = 3;            // BI_BITFIELDS
constexpr std::uint32_t AlphaBitFields = 6;       // BI_ALPHABITFIELDS
// 16 bits a pixel without masks: five bits each of red, green and blue.
constexpr std::array<std::uint32_t, 4> Masks555 = {0x7C00, 0x03E0, 0x001F, 0};

// Each byte is widened before its shift, as a plain p[3] << 24 would be done in int and could
// reach the sign bit.
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// One channel of a BI_BITFIELDS pixel: its bits, scaled to 8.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // False for a mask with gaps: 0xA0 shifts down to 5 with two bits set, and two adjacent bits
    // would give 3. Width 32 is handled apart because shifting 1u by 32 is undefined. A zero mask
    // is accepted and means that the channel is absent.
    [[nodiscard]] static bool make(std::uint32_t mask, Channel& channel) {
        channel = {};
        if (mask == 0) return true;
        channel.mask = mask;
        channel.shift = std::countr_zero(mask);
        channel.bits = std::popcount(mask);
        // Only a run of adjacent bits is a channel.
        return (mask >> channel.shift) == (channel.bits == 32 ? 0xFFFFFFFFu : (1u << channel.bits) - 1);
    }
    std::uint8_t of(std::uint32_t pixel, std::uint8_t absent) const {
        if (mask == 0) return absent;
        const std::uint32_t value = (pixel & mask) >> shift;
        // Wide channels keep their top eight bits: 1023 of a 10-bit channel becomes 255.
        if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
        const std::uint32_t top = (1u << bits) - 1;
        // Adding half of top rounds to nearest, so the full range maps onto 0 to 255: in five
        // bits, 16 gives 4095 / 31 = 132 and 31 gives 255.
        return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
    }
};

// Decodes one picture in a single forward pass: header, masks, palette, any gap, then rows. Each
// step relies on the one before having left the input just past its own bytes, and consumed_
// records that position. The state is not reset, so a reader serves for one run.
class BmpReader {
public:
    explicit BmpReader(ByteInput& input) : input_(input) {}

    Result<void> run(PictureSink& sink) {
        std::array<std::uint8_t, FileHeaderSize + LargestInfoHeader> header{};
        // These 18 bytes reach just past the info header's size field, which decides how much more
        // there is to read.
        if (!readExactly(header.data(), FileHeaderSize + 4)) return truncated(ImageKind::Bmp);
        const std::uint32_t pixelOffset = u32(&header[10]);
        const std::uint32_t infoSize = u32(&header[14]);
        if (infoSize == 12) return refused("BMP pictures with the old OS/2 header are not read");
        if (infoSize < InfoHeaderSize || infoSize > 4096) return damaged(ImageKind::Bmp, "bad header size");
        // The buffer has room for 124 bytes of info header. Of a 200-byte one, 124 are kept and 76
        // are read and dropped, so that consumed_ still counts them.
        const std::uint32_t kept = std::min(infoSize, LargestInfoHeader);
        if (!readExactly(&header[FileHeaderSize + 4], kept - 4) || !skip(infoSize - kept))
            return truncated(ImageKind::Bmp);
        const std::uint8_t* info = &header[FileHeaderSize];

        const std::int64_t width = static_cast<std::int32_t>(u32(info + 4));
        const std::int64_t signedHeight = static_cast<std::int32_t>(u32(info + 8));
        // The height was widened to 64 bits first, so even -2147483648 can be negated without
        // overflow.
        const std::int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
        const bool topDown = signedHeight < 0;
        const int planes = u16(info + 12);
        bits_ = u16(info + 14);
        const std::uint32_t compression = u32(info + 16);
        const std::uint32_t coloursUsed = u32(info + 32);

        if (width <= 0 || height <= 0) return damaged(ImageKind::Bmp, "a picture without pixels");
        if (!sizeAllowed(width, height)) return tooLarge(width, height);
        if (!pixelsAllowed(width, height)) return tooManyPixels(width, height);
        if (planes != 1) return damaged(ImageKind::Bmp, "bad plane count");
        if (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
            return refused("BMP pictures of " + std::to_string(bits_) +
                           " bits a pixel are not read (1, 4, 8, 16, 24 and 32 are)");
        if (compression == BitFields || compression == AlphaBitFields) {
            if (bits_ <= 8)
                return damaged(ImageKind::Bmp, "colour masks on " + std::to_string(bits_) + " bits a pixel");
            // Masks that follow the header must be taken before anything else is read. useMasks
            // then tests them against bits_, which has to be set by now.
            if (!readMasks(info, infoSize, compression == AlphaBitFields)) return truncated(ImageKind::Bmp);
            if (!useMasks(masks_)) return damaged(ImageKind::Bmp, "bad colour masks");
        } else if (compression != Uncompressed) {
            return refused("compressed BMP pictures are not read (only uncompressed ones are)");
        } else if (bits_ == 16) {
            // These masks always pass, so the result is dropped. The call is needed for the
            // channels and bitFields_ it sets: without them decodeRow would treat the row as four
            // bytes a pixel.
            static_cast<void>(useMasks(Masks555));
        }
        if (bits_ <= 8) {
            const std::uint32_t most = 1u << bits_;
            if (coloursUsed > most) return damaged(ImageKind::Bmp, "bad colour count");
            // A count of 0 stands for the full palette, 16 entries at 4 bits. Deeper pictures read
            // no palette here; if the file has one, the skip to pixelOffset passes over it.
            if (!readPalette(coloursUsed == 0 ? most : coloursUsed)) return truncated(ImageKind::Bmp);
        }
        // The input is only read forwards, so an earlier offset cannot be reached, and the
        // unsigned subtraction in the later skip would wrap round.
        if (pixelOffset < consumed_) return damaged(ImageKind::Bmp, "pixels overlap the header");
        // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 +
        // 31) / 32 * 4 = 16 bytes, the last one padding.
        const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits_) + 31) / 32 * 4;
        // A header of a few bytes can claim a picture of a gigabyte: the file must hold it.
        const std::uint64_t needed = std::uint64_t{pixelOffset} + stride * static_cast<std::uint64_t>(height);
        // If the input cannot tell its length, a short file is noticed only when a later read
        // falls short, perhaps after the sink has taken rows.
        if (const auto length = input_.length(); length && needed > *length)
            return truncated(ImageKind::Bmp, "its " + std::to_string(width) + " x " + std::to_string(height) +
                                                 " pixels end at byte " + std::to_string(needed) + ", the file has " +
                                                 std::to_string(*length));
        if (!skip(pixelOffset - consumed_)) return truncated(ImageKind::Bmp);

        std::vector<std::uint8_t> row(stride);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 4);
        // Rows go out in file order, never flipped here, so the sink has to place them by the
        // order it is told.
        if (Result<void> started = sink.startPicture(static_cast<int>(width), static_cast<int>(height),
                                                     topDown ? RowOrder::TopDown : RowOrder::BottomUp);
            !started)
            return started;
        for (std::int64_t n = 0; n < height; ++n) {
            // The whole stride is required, padding included, for the last row too. A short read
            // returns without finishPicture.
            if (!readExactly(row.data(), stride)) return truncated(ImageKind::Bmp);
            decodeRow(row.data(), static_cast<int>(width), pixels.data());
            sink.takeRow(pixels.data());
        }
        return sink.finishPicture();
    }

private:
    // A short read still adds what it got to consumed_, and counts as failure.
    [[nodiscard]] bool readExactly(std::uint8_t* into, std::size_t count) {
        const std::size_t got = input_.read(into, count);
        consumed_ += got;
        return got == count;
    }

    // Reads and discards in pieces of up to 4096 bytes instead of seeking; a count of 0 succeeds
    // without touching the input.
    [[nodiscard]] bool skip(std::uint64_t count) {
        std::uint8_t scratch[4096];
        while (count > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch));
            if (!readExactly(scratch, n)) return false;
            count -= n;
        }
        return true;
    }

    // The masks sit in the header from version 2 on (alpha from version 3),
    // else right after it: three, or four with alpha.
    [[nodiscard]] bool readMasks(const std::uint8_t* info, std::uint32_t infoSize, bool withAlpha) {
        // Three masks after the first 40 bytes end at 52, a fourth at 56. With a header that long,
        // the header's size decides about alpha and withAlpha has no say.
        if (infoSize >= 52) {
            for (std::size_t i = 0; i < 3; ++i) masks_[i] = u32(info + 40 + 4 * i);
            masks_[3] = infoSize >= 56 ? u32(info + 52) : 0;
            return true;
        }
        std::uint8_t bytes[16];
        const std::size_t count = withAlpha ? 4 : 3;
        if (!readExactly(bytes, 4 * count)) return false;
        // Without alpha only 12 bytes were read, so the fourth mask is set to 0 and the unfilled
        // end of the buffer is never used.
        for (std::size_t i = 0; i < 4; ++i) masks_[i] = i < count ? u32(bytes + 4 * i) : 0;
        return true;
    }

    // Every mask a run of bits within the pixel.
    [[nodiscard]] bool useMasks(const std::array<std::uint32_t, 4>& masks) {
        // Bits allowed in a mask: 0xFFFFFF at 24 bits. Depth 32 is apart because a shift by 32 is
        // undefined.
        const std::uint32_t pixelBits = bits_ == 32 ? 0xFFFFFFFFu : (1u << bits_) - 1;
        for (const std::uint32_t mask : masks)
            if ((mask & ~pixelBits) != 0) return false;
        bitFields_ = true;
        return Channel::make(masks[0], red_) && Channel::make(masks[1], green_) && Channel::make(masks[2], blue_) &&
               Channel::make(masks[3], alpha_);
    }

    // The count must not exceed 256, the size of palette_; run ensures this by its limit of 1 <<
    // bits_. Each entry takes four bytes, of which the last is ignored.
    [[nodiscard]] bool readPalette(std::uint32_t count) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 4);
        if (!readExactly(bytes.data(), bytes.size())) return false;
        palette_.fill({0, 0, 0});
        for (std::uint32_t i = 0; i < count; ++i)
            palette_[i] = {bytes[4 * i + 2], bytes[4 * i + 1], bytes[4 * i]};  // stored blue, green, red
        return true;
    }

    // A 16, 24 or 32-bit pixel, stored little-endian.
    std::uint32_t pixelAt(const std::uint8_t* row, int x) const {
        const std::size_t bytes = static_cast<std::size_t>(bits_ / 8);
        const std::uint8_t* p = row + bytes * static_cast<std::size_t>(x);
        std::uint32_t pixel = 0;
        // The first byte is the lowest: 0x34, 0x12 make 0x1234.
        for (std::size_t i = 0; i < bytes; ++i) pixel |= static_cast<std::uint32_t>(p[i]) << (8 * i);
        return pixel;
    }

    void decodeRow(const std::uint8_t* in, int width, std::uint8_t* out) const {
        for (int x = 0; x < width; ++x, out += 4) {
            out[3] = 0xFF;
            if (bits_ <= 8) {
                const int perByte = 8 / bits_;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0; at 1 bit, x = 10 is in byte 1 and shifts by 5.
                const int shift = 8 - bits_ * (x % perByte + 1);
                const int index = (in[x / perByte] >> shift) & ((1 << bits_) - 1);
                const auto& colour = palette_[static_cast<std::size_t>(index)];  // unlisted indices are black
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
            } else if (bitFields_) {
                const std::uint32_t pixel = pixelAt(in, x);
                out[0] = red_.of(pixel, 0);
                out[1] = green_.of(pixel, 0);
                out[2] = blue_.of(pixel, 0);
                // Without an alpha mask the pixel is opaque, whereas a missing colour channel
                // gives 0.
                out[3] = alpha_.of(pixel, 0xFF);
            } else if (bits_ == 24) {
                const std::uint8_t* p = in + 3 * static_cast<std::size_t>(x);
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            } else {
                // The fourth byte of an uncompressed 32-bit pixel is unused.
                const std::uint8_t* p = in + 4 * static_cast<std::size_t>(x);
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
        }
    }

    ByteInput& input_;
    // Bytes taken from the input so far, comparable with pixelOffset because reading began at the
    // file's first byte.
    std::uint64_t consumed_ = 0;
    int bits_ = 0;
    // Also set for 16-bit pictures without masks of their own, which use Masks555.
    bool bitFields_ = false;
    std::array<std::uint32_t, 4> masks_{};
    Channel red_, green_, blue_, alpha_;
    std::array<std::array<std::uint8_t, 3>, 256> palette_{};
};

}  // namespace

// The input must stand at its first byte, since offsets in the header are counted from there.
Result<void> decodeBmp(ByteInput& input, PictureSink& sink) { return BmpReader(input).run(sink); }

}  // namespace blokaro::decoding
