#pragma once
// The LZ4 packer with an optimal parse: of all the blocks that give the
// input back, one of the smallest, and of those one of the fewest sequences
// (the Z80 unpacker's cost is a little over 200 T-states a sequence and 21
// a byte). It keeps the block format's rules for its end (the last 5 bytes
// literals, no copy starting in the last 12), so that LZ4's own decoders
// read the blocks too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lz4/lz4_stream.h"
#include "result/result.h"

namespace blokaro::lz4 {

// The largest input the parse takes: the 48K's memory. The parse tries
// every length of each place's longest copy, which on long runs grows with
// the square of the input: meant for a few KB (48 KiB of two runs take
// about a second).
inline constexpr std::size_t MaxInput = 0xC000;

// The sequences of a smallest block, or Failed::Input for an input over
// MaxInput. An empty input is one sequence of no literals.
Result<std::vector<Sequence>> tryOptimalParse(std::span<const std::uint8_t> input);
// The LZ4 block alone (what LZ4's decoders read), or the same failure.
Result<std::vector<std::uint8_t>> tryPackBlock(std::span<const std::uint8_t> input);
// The block and its end mark, as unpack_lz4 reads it.
Result<std::vector<std::uint8_t>> tryPack(std::span<const std::uint8_t> input);

}  // namespace blokaro::lz4
