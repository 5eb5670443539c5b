#pragma once
// Packs variable-width codes, least significant bit first, into GIF data
// sub-blocks of at most 255 bytes.
#include <array>
#include <cstdint>

#include "gif/byte_output.h"
#include "gif/gif_status.h"

namespace blokaro {

class SubBlockPacker {
public:
    explicit SubBlockPacker(GifByteOutput& output) : output_(output) {}

    void startPacking();
    // Packs the low width bits (1 to 12) of code. A full sub-block is written
    // only when a later code needs room, never at the moment it fills.
    GifStatus packCode(std::uint16_t code, int width);
    // Writes the partly filled last sub-block, if it holds any bit.
    GifStatus finishPacking();

private:
    static constexpr int FullBlock = 255;

    GifStatus writeFullBlock();
    void stepToFreshByte(int index);

    GifByteOutput& output_;
    // Bytes 0-254 are the sub-block; byte 255 is room to step into when 254 is full.
    std::array<std::uint8_t, 256> block_{};
    int byteIndex_ = 0;
    int freeBits_ = 8;
};

}  // namespace blokaro
