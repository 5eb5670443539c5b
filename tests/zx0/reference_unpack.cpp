/*
 * Turns a packed stream back into bytes. Control bits and whole bytes come from one shared cursor,
 * and a new byte of bits is taken just when its first bit is needed. The loop starts with
 * literals, then the bit after each block picks the next kind; a high part of 256 ends it, and
 * broken streams throw.
 */
#include "reference_unpack.h"

#include <optional>
#include <stdexcept>

namespace blokaro::test {

namespace {

class StreamReader {
public:
    explicit StreamReader(std::span<const std::uint8_t> stream) : stream_(stream) {}
    std::uint8_t byte() {
        if (at_ == stream_.size()) throw std::runtime_error("the stream ends early");
        return stream_[at_++];
    }
    bool bit() {
        if (mask_ == 0) {
            bits_ = byte();
            mask_ = 0x80;
        }
        const bool value = (bits_ & mask_) != 0;
        mask_ >>= 1;
        return value;
    }
    // Interlaced Elias gamma: while a 0 comes, a value bit follows.
    std::size_t elias(bool invert = false, std::optional<bool> firstBit = {}) {
        std::size_t value = 1;
        bool more = firstBit ? !*firstBit : !bit();
        // Bits 0 1 0 0 1 take the value from 1 to 3 to 6, and the last 1 stops it.
        while (more) {
            if (value > (std::size_t{1} << 24)) throw std::runtime_error("an Elias code too long");
            value = value << 1 | ((bit() != invert) ? 1 : 0);
            more = !bit();
        }
        return value;
    }

private:
    std::span<const std::uint8_t> stream_;
    std::size_t at_ = 0;
    std::uint8_t bits_ = 0;
    unsigned mask_ = 0;
};

}  // namespace

std::vector<std::uint8_t> referenceUnpack(std::span<const std::uint8_t> stream) {
    StreamReader in(stream);
    std::vector<std::uint8_t> out;
    std::size_t lastOffset = 1;
    auto copy = [&](std::size_t length) {
        if (lastOffset > out.size()) throw std::runtime_error("a copy from before the start");
        // The index is worked out anew as the output grows, so a length above the offset repeats
        // bytes just written.
        for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - lastOffset]);
    };
    enum class Next { Literals, NewOffset };
    Next next = Next::Literals;
    for (;;) {
        if (next == Next::Literals) {
            const std::size_t length = in.elias();
            for (std::size_t i = 0; i < length; ++i) out.push_back(in.byte());
            if (!in.bit()) {
                copy(in.elias());
                next = in.bit() ? Next::NewOffset : Next::Literals;
                continue;
            }
        }
        const std::size_t high = in.elias(true);
        if (high == 256) return out;
        if (high > 256) throw std::runtime_error("an offset's high part above 256");
        const std::uint8_t low = in.byte();
        // High 1 gives 128 for low 0x00 and 1 for low 0xFE; high 2 with low 0xFE gives 129.
        lastOffset = (high - 1) * 128 + (127 - (low >> 1)) + 1;
        // The low byte's bottom bit is the length code's first bit: when set, the code is 1 and
        // the copy takes 2 bytes.
        copy(in.elias(false, (low & 1) != 0) + 1);
        next = in.bit() ? Next::NewOffset : Next::Literals;
    }
}

}  // namespace blokaro::test
