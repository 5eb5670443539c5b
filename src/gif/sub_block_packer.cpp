/*
 * Ors each code into the current byte above the bits already there, carries the rest into the next
 * byte, and writes a block with its length in front. startPacking comes first, then the codes,
 * then finishPacking, which also readies the packer for another stream.
 */
#include "gif/sub_block_packer.h"

namespace blokaro {

void SubBlockPacker::startPacking() { stepToFreshByte(0); }

void SubBlockPacker::stepToFreshByte(int index) {
    byteIndex_ = index;
    block_[static_cast<std::size_t>(index)] = 0;
    freeBits_ = 8;
}

GifStatus SubBlockPacker::writeFullBlock() {
    if (output_.putByte(FullBlock) != GifStatus::Ok) return GifStatus::WriteFailed;
    if (output_.putBytes(block_.data(), FullBlock) != GifStatus::Ok) return GifStatus::WriteFailed;
    stepToFreshByte(0);
    return GifStatus::Ok;
}

GifStatus SubBlockPacker::packCode(std::uint16_t code, int width) {
    unsigned bits = code & ((1u << width) - 1u);
    int remaining = width;
    while (remaining > 0) {
        // Byte index 255 means a code spilled out of byte 254 and its remaining bits need a new
        // block.
        if ((byteIndex_ == FullBlock - 1 && freeBits_ == 0) || byteIndex_ > FullBlock - 1) {
            if (writeFullBlock() != GifStatus::Ok) return GifStatus::WriteFailed;
        }
        std::uint8_t& current = block_[static_cast<std::size_t>(byteIndex_)];
        const int used = 8 - freeBits_;
        if (remaining <= freeBits_) {
            current = static_cast<std::uint8_t>(current | (bits << used));
            freeBits_ -= remaining;
            remaining = 0;
        } else {
            // With 3 bits free, the 9-bit code 0x105 puts 101 at the top of this byte and carries
            // 0x20, 6 bits, onward.
            const unsigned lowBits = bits & ((1u << freeBits_) - 1u);
            current = static_cast<std::uint8_t>(current | (lowBits << used));
            bits >>= freeBits_;
            remaining -= freeBits_;
            stepToFreshByte(byteIndex_ + 1);
        }
    }
    return GifStatus::Ok;
}

GifStatus SubBlockPacker::finishPacking() {
    // An untouched byte is not counted: 12 bits packed give 2, none give 0.
    const int count = byteIndex_ + (freeBits_ < 8 ? 1 : 0);
    if (count > 0) {
        if (output_.putByte(static_cast<unsigned>(count)) != GifStatus::Ok) return GifStatus::WriteFailed;
        if (output_.putBytes(block_.data(), static_cast<std::uint16_t>(count)) != GifStatus::Ok)
            return GifStatus::WriteFailed;
    }
    startPacking();
    return GifStatus::Ok;
}

}  // namespace blokaro
