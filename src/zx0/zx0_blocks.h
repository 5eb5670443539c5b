#pragma once
// The blocks of a ZX0 stream (format version 2, as the standard Z80
// decompressors read it) and their costs in bits, and the writer that turns a
// parse of the input into the stream. Parsers choose the blocks; the rules of
// which block may follow which are the format's:
//   - the first block is literals, and carries no indicator bit;
//   - literals never follow literals;
//   - a copy from the last offset follows only literals;
//   - a copy from a new offset follows anything. The last offset starts at 1.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "result/result.h"

namespace blokaro::zx0 {

// Offsets of a new-offset copy: up to 255 x 128, the largest the offset's two
// parts can say (its high part 256 is the end marker).
inline constexpr std::size_t MaxOffset = 32640;

enum class BlockKind : std::uint8_t { Literals, LastOffset, NewOffset };

struct Block {
    BlockKind kind;
    std::size_t length;  // >= 1; >= 2 for a new offset
    std::size_t offset;  // the new offset; unused otherwise
};

// Bits of an interlaced Elias gamma code of value >= 1.
constexpr std::uint32_t eliasBits(std::size_t value) {
    return 2 * static_cast<std::uint32_t>(std::bit_width(value | 1) - 1) + 1;
}

// Each block's bits with its indicator, bytes counted as 8 bits.
constexpr std::uint32_t literalsBits(std::size_t length, bool first) {
    return (first ? 0 : 1) + eliasBits(length) + 8 * static_cast<std::uint32_t>(length);
}
constexpr std::uint32_t lastOffsetBits(std::size_t length) { return 1 + eliasBits(length); }
// The indicator, the high part, the byte holding the low 7 bits and the
// length's first bit, and the length's other bits.
constexpr std::uint32_t newOffsetBits(std::size_t offset, std::size_t length) {
    return eliasBits((offset - 1) / 128 + 1) + 8 + eliasBits(length - 1);
}
// The end marker: an indicator and the high part 256.
inline constexpr std::uint32_t EndBits = 1 + 17;

// The detail of the failure for an empty input, which no stream can hold.
inline constexpr const char* EmptyInput = "ZX0 cannot hold an empty input";

// The stream for these blocks of `input`. The blocks must cover the input
// exactly and follow the rules above, and each copy must reproduce the bytes
// it covers; otherwise Failed::Input, whose detail says which rule a block
// breaks.
Result<std::vector<std::uint8_t>> tryWriteStream(std::span<const std::uint8_t> input, std::span<const Block> blocks);
}  // namespace blokaro::zx0
