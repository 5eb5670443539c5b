// 24-bit uncompressed BMP: a 54-byte header, then the rows bottom-up in blue,
// green, red order. 768-byte rows need no padding.
#include <array>
#include <cstdint>

#include "export/raster_writers.h"
#include "export/safe_file.h"

namespace blokaro {

namespace {

constexpr std::uint32_t HeaderBytes = 54;
constexpr std::uint32_t InfoHeaderBytes = 40;
// RowBytes already includes all three colour bytes of each pixel, so rows times height is the
// whole pixel array; the assertion below keeps this true without padding.
constexpr std::uint32_t PixelBytes = PreviewImage::RowBytes * PreviewImage::Height;
static_assert(PreviewImage::RowBytes % 4 == 0, "BMP rows would need padding");

using BmpHeader = std::array<std::uint8_t, HeaderBytes>;

// Stores the low bytes of value, least significant first, whatever the host's byte order: 0x1234
// over 2 bytes becomes 0x34, 0x12. The caller must keep offset + bytes within the 54-byte header,
// since the index is unchecked, and bytes at 4 or less, since a 32-bit value cannot be shifted by
// 32.
void putLittleEndian(BmpHeader& header, std::size_t offset, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        header[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

BmpHeader makeHeader() {
    BmpHeader header{};  // reserved fields, resolutions and colour counts stay 0
    header[0] = 'B';
    header[1] = 'M';
    putLittleEndian(header, 2, HeaderBytes + PixelBytes, 4);
    putLittleEndian(header, 10, HeaderBytes, 4);
    putLittleEndian(header, 14, InfoHeaderBytes, 4);
    putLittleEndian(header, 18, PreviewImage::Width, 4);
    putLittleEndian(header, 22, PreviewImage::Height, 4);  // positive: bottom row first
    putLittleEndian(header, 26, 1, 2);                     // planes
    putLittleEndian(header, 28, 24, 2);                    // bits per pixel
    putLittleEndian(header, 34, PixelBytes, 4);
    return header;
}

}  // namespace

Result<void> writeBmp(const PreviewImage& preview, std::FILE* stream) {
    const BmpHeader header = makeHeader();
    if (!writeAll(stream, header.data(), header.size())) {
        return failedWrite();
    }
    std::array<std::uint8_t, PreviewImage::RowBytes> bgr{};
    // y must stay signed: the loop ends when it drops to -1.
    for (int y = PreviewImage::Height - 1; y >= 0; --y) {
        const std::uint8_t* rgb = preview.row(y);
        // Swaps red and blue per pixel: 10, 20, 30 goes out as 30, 20, 10.
        for (std::size_t i = 0; i < bgr.size(); i += 3) {
            bgr[i] = rgb[i + 2];
            bgr[i + 1] = rgb[i + 1];
            bgr[i + 2] = rgb[i];
        }
        if (!writeAll(stream, bgr.data(), bgr.size())) {
            return failedWrite();
        }
    }
    // Bytes may still sit in stdio's buffer here; SafeFileSave::finish flushes them and reports a
    // late failure.
    return {};
}

}  // namespace blokaro
