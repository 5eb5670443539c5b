/*
 * Passes bytes on to the attached sink: putWord goes through putByte and that through putBytes,
 * the one place where a missing sink or a refused write becomes WriteFailed.
 */
#include "gif/byte_output.h"

namespace blokaro {

GifStatus GifByteOutput::putByte(unsigned value) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value & 0xFFu);
    return putBytes(&byte, 1);
}

GifStatus GifByteOutput::putWord(std::uint16_t value) {
    const GifStatus low = putByte(value & 0xFFu);
    if (low != GifStatus::Ok) return low;
    return putByte(value >> 8);
}

GifStatus GifByteOutput::putBytes(const std::uint8_t* data, std::uint16_t count) {
    if (sink_ == nullptr || !sink_->write(data, count)) return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

}  // namespace blokaro
