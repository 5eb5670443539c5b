#include "gif/lzw_coder.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace blokaro {

namespace {

constexpr int MaxCodeWidth = 12;  // past it the table starts again after a clear code
constexpr unsigned CodeCount = 1u << MaxCodeWidth;

// Collects codes least significant bit first in a 64-bit buffer and writes
// every complete 255-byte sub-block, its count byte in front, in one call.
class SubBlockPacker {
public:
    explicit SubBlockPacker(ByteSink& sink) : sink_(sink) {}

    // False when a full sub-block could not be written; failure() says why.
    [[nodiscard]] bool put(unsigned code, int width) {
        bits_ |= static_cast<std::uint64_t>(code) << bitCount_;
        bitCount_ += width;
        if (bitCount_ < 32) return true;
        for (int i = 0; i < 4; ++i)
            block_[1 + fill_ + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits_ >> (8 * i));
        fill_ += 4;
        bits_ >>= 32;
        bitCount_ -= 32;
        return fill_ < FullBlock || writeFullBlock();
    }

    // The last bits, the partly filled sub-block and the block terminator.
    [[nodiscard]] bool finish() {
        for (; bitCount_ > 0; bitCount_ -= 8) {
            block_[1 + fill_++] = static_cast<std::uint8_t>(bits_);
            bits_ >>= 8;
        }
        if (fill_ >= FullBlock && !writeFullBlock()) return false;
        block_[0] = static_cast<std::uint8_t>(fill_);
        block_[1 + fill_] = 0;  // the terminator: a sub-block of no bytes
        const std::size_t count = fill_ > 0 ? fill_ + 2 : 1;
        return keep(sink_.write(fill_ > 0 ? block_ : block_ + 1 + fill_, count));
    }

    const Failure& failure() const { return failed_.failure(); }

private:
    static constexpr std::size_t FullBlock = 255;

    bool keep(Result<void> written) {
        failed_ = std::move(written);
        return failed_.ok();
    }
    [[nodiscard]] bool writeFullBlock() {
        block_[0] = FullBlock;
        if (!keep(sink_.write(block_, FullBlock + 1))) return false;
        fill_ -= FullBlock;
        std::memmove(block_ + 1, block_ + 1 + FullBlock, fill_);
        return true;
    }

    ByteSink& sink_;
    // The count byte, the sub-block and room for the bytes past it.
    std::uint8_t block_[1 + FullBlock + 8] = {};
    std::size_t fill_ = 0;
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
    Result<void> failed_;
};

// The coding loop, one copy per code size: with the row length of the table
// a constant, the frame codes about 15 % faster than with a variable shift.
template <int MinCodeSize>
Result<void> codeIndices(std::uint16_t* const table, const std::uint8_t* indices, std::size_t count, ByteSink& sink) {
    constexpr unsigned Children = 1u << MinCodeSize;
    constexpr unsigned ClearCode = Children;
    constexpr unsigned EndCode = ClearCode + 1;
    // The single pixels and the two control codes; every later code clears
    // its own children when it is assigned, so the table is never wiped whole.
    const auto reset = [table] {
        std::memset(table, 0, (ClearCode + 2) * Children * sizeof(std::uint16_t));
        return ClearCode + 2;
    };

    SubBlockPacker packer(sink);
    int width = MinCodeSize + 1;
    unsigned limit = (1u << width) - 1;  // the largest code of this width
    unsigned nextCode = reset();
    if (!packer.put(ClearCode, width)) return packer.failure();
    if (count != 0) {
        unsigned current = indices[0];
        for (std::size_t i = 1; i < count; ++i) {
            const unsigned pixel = indices[i];
            std::uint16_t& child = table[current * Children + pixel];
            if (child != 0) {
                current = child;
                continue;
            }
            if (!packer.put(current, width)) return packer.failure();
            // A full table enters nothing, and the widening below then clears it.
            unsigned added = CodeCount;
            if (nextCode < CodeCount) {
                added = nextCode++;
                child = static_cast<std::uint16_t>(added);
                std::memset(table + std::size_t{added} * Children, 0, Children * sizeof(std::uint16_t));
            }
            if (added > limit) {
                ++width;
                if (width > MaxCodeWidth) {
                    if (!packer.put(ClearCode, MaxCodeWidth)) return packer.failure();
                    nextCode = reset();
                    width = MinCodeSize + 1;
                }
                limit = (1u << width) - 1;
            }
            current = pixel;
        }
        if (!packer.put(current, width)) return packer.failure();
    }
    if (!packer.put(EndCode, width) || !packer.finish()) return packer.failure();
    return {};
}

using IndexCoder = Result<void> (*)(std::uint16_t*, const std::uint8_t*, std::size_t, ByteSink&);
constexpr IndexCoder CoderOfSize[] = {nullptr,        nullptr,        codeIndices<2>, codeIndices<3>, codeIndices<4>,
                                      codeIndices<5>, codeIndices<6>, codeIndices<7>, codeIndices<8>};

}  // namespace

Result<void> LzwCoder::code(const std::uint8_t* indices, std::size_t count, int minCodeSize, ByteSink& sink) {
    if (tableCodeSize_ != minCodeSize) {
        tableCodeSize_ = 0;
        children_.reset(new (std::nothrow) std::uint16_t[std::size_t{CodeCount} << minCodeSize]);
        if (!children_) return Failure{Failed::Memory, ENOMEM, {}};
        tableCodeSize_ = minCodeSize;
    }
    return CoderOfSize[minCodeSize](children_.get(), indices, count, sink);
}

}  // namespace blokaro
