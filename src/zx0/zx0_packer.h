#pragma once
// The ZX0 packer (format version 2, the format the standard Z80
// decompressors read). By default its parse is the format's reference
// packer's (zx0_scan.h): the same stream byte for byte. A shortest-path
// parse is kept beside it for inputs longer than that scan takes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zx0/zx0_blocks.h"

namespace blokaro::zx0 {

// Scan: every offset at every position, with the reference packer's chains
// (inputs up to MaxScanInput; longer ones take ShortestPath). ShortestPath: a
// shortest path over the states (position, last offset, kind of the last
// block), with the search below: with all pairs, some inputs come out a few
// bits smaller than the reference's, and it is optimal.
enum class Parse : std::uint8_t { Scan, ShortestPath };

struct PackOptions {
    Parse parse = Parse::Scan;
    // The shortest path's work is the pairs of a position and an earlier place within
    // reach that holds the same byte. When they number at most `exactPairs`,
    // or at most a 48th of all the positions and offsets within reach (any
    // chunk frame but a nearly flat one), it looks at all of them and is
    // optimal. Otherwise, at each position, it keeps up to 2 x maxCandidates
    // runs of offsets going and starts new ones from the nearest place of
    // each longer copy here and a few bytes on (up to maxCandidates a
    // position, far ones such as a frame back among them), from the nearest
    // places of the byte (from maxCandidates / 4 to 8 x maxCandidates, one
    // per 64 offsets in reach on average), from runs that broke up to 16
    // bytes before and from the offsets of the latest near-best copies:
    // within 0.05 % of the optimal size on chunk streams and screens (the
    // reference's, 0.02 % over real screens). maxCandidates 0: all pairs always.
    std::size_t exactPairs = 400'000;
    std::size_t maxCandidates = 256;
    // Memory only, never the result: once the parse holds this many nodes
    // (12 to 16 bytes each; and then twice those it kept) it drops those no
    // path can still take. A 64 KiB input creates tens of millions; the
    // default stays in the processor's caches.
    std::size_t dropNodesAt = std::size_t{1} << 16;
};

// The pairs of the input that PackOptions::exactPairs counts.
std::size_t samePlacePairs(std::span<const std::uint8_t> input);

// The largest input the parse takes.
inline constexpr std::size_t MaxInput = std::size_t{1} << 27;

// The blocks of a smallest stream for the input, or Failed::Input for an
// empty one (the format cannot say "no bytes") or one over MaxInput.
Result<std::vector<Block>> tryOptimalParse(std::span<const std::uint8_t> input, const PackOptions& options = {});
// The packed stream, or the same failures.
Result<std::vector<std::uint8_t>> tryPack(std::span<const std::uint8_t> input, const PackOptions& options = {});

// The packed stream's size in bytes for a parse, without writing it.
std::size_t packedSize(std::span<const Block> blocks);

}  // namespace blokaro::zx0
