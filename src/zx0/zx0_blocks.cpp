#include "zx0/zx0_blocks.h"

#include <string>

namespace blokaro::zx0 {

namespace {

// Bits go into a byte reserved in the output when the previous one is full,
// most significant first, so that a decompressor reading bytes in order finds
// each byte of bits just before the bytes that follow its first bit.
class StreamWriter {
public:
    void bit(bool value) {
        if (mask_ == 0) {
            bitsAt_ = out_.size();
            out_.push_back(0);
            mask_ = 0x80;
        }
        if (value) out_[bitsAt_] = static_cast<std::uint8_t>(out_[bitsAt_] | mask_);
        mask_ >>= 1;
    }
    void byte(std::uint8_t value) { out_.push_back(value); }

    // Interlaced: a 0 before each bit after the leading 1, a 1 at the end.
    // The new offset's high part has its value bits inverted. The first bit
    // can be left out, for the caller to store elsewhere.
    void elias(std::size_t value, bool invert = false, bool skipFirst = false) {
        int top = 0;
        while ((value >> (top + 1)) != 0) ++top;
        bool first = true;
        for (int at = top - 1; at >= 0; --at) {
            if (!(first && skipFirst)) bit(false);
            first = false;
            bit((((value >> at) & 1) != 0) != invert);
        }
        if (!(first && skipFirst)) bit(true);
    }

    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
    std::size_t bitsAt_ = 0;
    unsigned mask_ = 0;
};

Failure refusal(std::size_t index, const char* why) {
    return Failure{Failed::Input, 0, "ZX0 block " + std::to_string(index) + ": " + why};
}

}  // namespace

Result<std::vector<std::uint8_t>> tryWriteStream(std::span<const std::uint8_t> input, std::span<const Block> blocks) {
    // The stream opens with literals: no stream says "no bytes".
    if (input.empty()) return Failure{Failed::Input, 0, EmptyInput};
    StreamWriter out;
    std::size_t at = 0;
    std::size_t lastOffset = 1;
    BlockKind previous = BlockKind::NewOffset;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const Block& block = blocks[index];
        if (block.length == 0 || block.length > input.size() - at) return refusal(index, "its length leaves the input");
        if (index == 0 && block.kind != BlockKind::Literals) return refusal(index, "the first block must be literals");
        switch (block.kind) {
        case BlockKind::Literals:
            if (index > 0 && previous == BlockKind::Literals) return refusal(index, "literals follow literals");
            if (index > 0) out.bit(false);
            out.elias(block.length);
            for (std::size_t i = 0; i < block.length; ++i) out.byte(input[at + i]);
            break;
        case BlockKind::LastOffset:
            if (previous != BlockKind::Literals) return refusal(index, "the last offset follows only literals");
            out.bit(false);
            out.elias(block.length);
            break;
        case BlockKind::NewOffset: {
            if (block.length < 2) return refusal(index, "a new offset copies at least 2 bytes");
            if (block.offset == 0 || block.offset > MaxOffset) return refusal(index, "the offset is out of range");
            lastOffset = block.offset;
            const std::size_t low = (block.offset - 1) % 128;
            out.bit(true);
            out.elias((block.offset - 1) / 128 + 1, true);
            // The low byte holds the low part (stored as 127 - low, so the
            // decompressor gets the negative offset at once) and the length's
            // first bit.
            const bool lengthEndsAtOnce = block.length - 1 == 1;
            out.byte(static_cast<std::uint8_t>(((127 - low) << 1) | (lengthEndsAtOnce ? 1 : 0)));
            out.elias(block.length - 1, false, true);
            break;
        }
        }
        if (block.kind != BlockKind::Literals) {
            if (lastOffset > at) return refusal(index, "the copy starts before the input");
            for (std::size_t i = 0; i < block.length; ++i) {
                if (input[at + i] != input[at + i - lastOffset]) return refusal(index, "the copy gives other bytes");
            }
        }
        previous = block.kind;
        at += block.length;
    }
    if (at != input.size()) return Failure{Failed::Input, 0, "ZX0 blocks: they do not cover the input"};
    out.bit(true);
    out.elias(256, true);
    return out.take();
}

}  // namespace blokaro::zx0
