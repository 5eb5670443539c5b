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
    // Up to `exactUpTo` bytes (a chunk frame, or two) the parse looks, from
    // each position, at every earlier place within reach that holds the same
    // byte: it is optimal, at a cost of the input's length times the places
    // per byte value. A longer input keeps every run of an offset going and
    // starts new ones from the nearest maxCandidates / 2 places of its next
    // two bytes and the nearest maxCandidates of its next four: on chunk
    // frames within 0.5 % of the optimal size (bench/zx0_bench.cpp).
    // maxCandidates 0: every place, at any length.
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
