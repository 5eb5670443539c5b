#pragma once
// The parse that tries every offset in reach at every position and keeps the
// chains the format's reference packer keeps: for each offset, the best chain
// ending in a copy from it at its latest repeat, and the literals after that
// copy up to the latest byte it does not repeat; for each position, the best
// chain ending there. Same chains, same ties: the blocks, and so the stream,
// are the reference packer's byte for byte.
//
// Its work is the positions times the offsets in reach, as the reference's
// is, but each offset's step is a few vector operations on its state kept as
// arrays; a chain is made a node only where a later chain can lead to it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zx0/zx0_blocks.h"

namespace blokaro::zx0 {

// The longest input the scan takes: bits and lengths fit its 32-bit lanes,
// and lengths convert to floats exactly.
inline constexpr std::size_t MaxScanInput = std::size_t{1} << 24;

// The builds of the step over the offsets: the fastest the processor runs
// (AVX2 where it has it), or the baseline every x86-64 and other processor
// runs. The same blocks either way.
enum class ScanBuild : std::uint8_t { Fastest, Baseline };

// The blocks for a non-empty input of at most MaxScanInput bytes. Once it
// holds `dropNodesAt` nodes (and then twice those it kept) it drops those no
// chain can still take: memory only, never the result.
std::vector<Block> scanParse(std::span<const std::uint8_t> input, std::size_t dropNodesAt,
                             ScanBuild build = ScanBuild::Fastest);

}  // namespace blokaro::zx0
