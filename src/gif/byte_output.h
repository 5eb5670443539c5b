#pragma once
// The byte output of a GIF stream: every block of the writer and every
// sub-block of the LZW coder is written through these calls.
#include <cstdint>

#include "gif/byte_sink.h"
#include "gif/gif_status.h"

namespace blokaro {

class GifByteOutput {
public:
    // The sink is not owned; nullptr means no stream is open and every write fails.
    void attach(ByteSink* sink) { sink_ = sink; }

    // Writes the low 8 bits of value.
    GifStatus putByte(unsigned value);
    // Low byte first; the high byte only when the low byte was written.
    GifStatus putWord(std::uint16_t value);
    GifStatus putBytes(const std::uint8_t* data, std::uint16_t count);

private:
    ByteSink* sink_ = nullptr;
};

}  // namespace blokaro
