#include "gif/lzw_encoder.h"

#include <utility>

namespace blokaro {

int LzwEncoder::nextPixel() {
    // An empty rectangle has no pixels; without the width test a zero width
    // would run the column counter round all 65536 values.
    if (row_ >= rectangle_.height || rectangle_.width == 0) return -1;
    const auto x = static_cast<std::int16_t>(rectangle_.left + column_);
    const auto y = static_cast<std::int16_t>(rectangle_.top + row_);
    const std::uint16_t value = pixelSource_ ? pixelSource_(x, y) : 0;
    if (++column_ == rectangle_.width) {
        column_ = 0;
        ++row_;
    }
    return value;
}

GifStatus LzwEncoder::encodeFrame(int minCodeSize, const FrameRectangle& rectangle, PixelSource pixelSource) {
    rectangle_ = rectangle;
    pixelSource_ = std::move(pixelSource);
    column_ = 0;
    row_ = 0;
    packer_.startPacking();
    if (table_.allocateTables() != GifStatus::Ok) return GifStatus::TablesOutOfMemory;
    const GifStatus status = codePixels(minCodeSize);
    table_.releaseTables();
    pixelSource_ = nullptr;
    return status;
}

GifStatus LzwEncoder::encodeFrame(int minCodeSize, const FrameRectangle& rectangle, const IndexRows& rows) {
    if (DirectLzwCoder::suits(minCodeSize, rectangle, rows)) return direct_.encodeFrame(minCodeSize, rectangle, rows);
    // Row r, column c of the rectangle is the pixel at (left + c, top + r).
    const FrameRectangle at = rectangle;
    return encodeFrame(minCodeSize, rectangle, [rows, at](std::int16_t x, std::int16_t y) {
        const auto column = static_cast<std::uint16_t>(x - at.left);
        const auto row = static_cast<std::uint16_t>(y - at.top);
        return static_cast<std::uint16_t>(rows.first[row * rows.stride + column]);
    });
}

GifStatus LzwEncoder::codePixels(int minCodeSize) {
    const auto clearCode = static_cast<std::uint16_t>(1u << minCodeSize);
    const auto endCode = static_cast<std::uint16_t>(clearCode + 1);
    int width = minCodeSize + 1;
    unsigned limit = largestCodeOfWidth(width);
    std::uint16_t current = NoCode;

    table_.resetStringTable(minCodeSize);
    if (packer_.packCode(clearCode, width) != GifStatus::Ok) return GifStatus::WriteFailed;

    for (int pixel = nextPixel(); pixel != -1; pixel = nextPixel()) {
        const auto byte = static_cast<std::uint8_t>(pixel & 0xFF);
        const std::uint16_t found = table_.findString(current, byte);
        if (found != NoCode) {
            current = found;
            continue;
        }
        if (packer_.packCode(current, width) != GifStatus::Ok) return GifStatus::WriteFailed;
        // A new code beyond the current width (or a full table) widens the codes;
        // past 12 bits the table starts again after a clear code.
        if (table_.addString(current, byte) > limit) {
            ++width;
            if (width > MaxLzwCodeWidth) {
                if (packer_.packCode(clearCode, MaxLzwCodeWidth) != GifStatus::Ok) return GifStatus::WriteFailed;
                table_.resetStringTable(minCodeSize);
                width = minCodeSize + 1;
            }
            limit = largestCodeOfWidth(width);
        }
        current = byte;
    }
    if (current != NoCode && packer_.packCode(current, width) != GifStatus::Ok) return GifStatus::WriteFailed;
    if (packer_.packCode(endCode, width) != GifStatus::Ok) return GifStatus::WriteFailed;
    if (packer_.finishPacking() != GifStatus::Ok) return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

}  // namespace blokaro
