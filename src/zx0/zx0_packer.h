#pragma once
// The ZX0 packer (format version 2, the format the standard Z80
// decompressors read) with an optimal parse: of all the streams that give the
// input back, one of the smallest.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zx0/zx0_blocks.h"

namespace blokaro::zx0 {

struct PackOptions {
    // From each position the parse looks at earlier places with the same
    // byte, nearest first. Looking at every place within reach makes it
    // optimal, at a cost that grows with the input's length times the
    // places per byte value (long runs of one byte are the worst case): an
    // input up to `exactUpTo` bytes gets every place, a longer one the
    // nearest `maxCandidates` (0: every place, whatever the length).
    std::size_t exactUpTo = 4096;
    std::size_t maxCandidates = 128;
};

// The blocks of a smallest stream for the input (not empty: the format
// cannot say "no bytes"; std::invalid_argument).
std::vector<Block> optimalParse(std::span<const std::uint8_t> input, const PackOptions& options = {});

// The packed stream.
std::vector<std::uint8_t> pack(std::span<const std::uint8_t> input, const PackOptions& options = {});

// The packed stream's size in bytes for a parse, without writing it.
std::size_t packedSize(std::span<const Block> blocks);

}  // namespace blokaro::zx0
