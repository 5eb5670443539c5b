// For each position (the last byte of the blocks that end there), every
// offset o in reach is one of two cases:
//   - the byte repeats the one o back: the run of repeats at o grows, and the
//     latest copy at o becomes the better of a copy from the last offset
//     after the literals before the run, and a copy from a new offset whose
//     length (up to the run) is the best for this position, the same for
//     every offset;
//   - it does not: the chain is the latest copy at o and literals up to here.
// The best chain ending here is the cheapest of these, the smallest offset on
// a tie, and within an offset the copy from the last offset on a tie.
//
// A chain ending in literals is known from its copy and its end, so it is
// never stored: the literals before a run are kept as their bits and end,
// and their copy becomes a node when the run starts. The other nodes are the
// best chain of each position, and the copy it ends in.
#include "zx0/zx0_scan.h"

#include "zx0/zx0_nodes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BLOKARO_SCAN_HAS_AVX2 1
#endif

namespace blokaro::zx0 {

namespace {

constexpr int Width = 8;
using Lanes = std::int32_t __attribute__((vector_size(4 * Width)));
using ByteLanes = std::uint8_t __attribute__((vector_size(Width)));
using FloatLanes = float __attribute__((vector_size(4 * Width)));

// Bits of no chain: every real chain's bits stay below Present, and sums of
// Absent with a few lengths' bits stay within 31 bits.
constexpr std::int32_t Absent = 1 << 29;
constexpr std::int32_t Present = 1 << 28;

std::int32_t eliasBits32(std::int32_t value) {
    return static_cast<std::int32_t>(eliasBits(static_cast<std::size_t>(value)));
}

enum class Kind : std::uint8_t { Literals, LastOffset, NewOffset };

struct Node {
    std::int32_t position;  // the block's last byte; -1: the stream's start
    // NewOffset: the last byte before the copy (the best chain there leads
    // to it); LastOffset: the last of the literals before the copy.
    std::int32_t before;
    // Literals: the copy before them; LastOffset: the copy before its literals.
    std::int32_t from;
    std::uint16_t offset;
    Kind kind;
};

// The state of every offset, one array a field, one lane an offset.
struct Offsets {
    explicit Offsets(std::size_t count)
        : run(count, 0),
          copyBits(count, Absent),
          copyEnd(count, 0),
          copyStart(count, -1),
          literalBits(count, Absent),
          literalEnd(count, 0),
          literalFrom(count, -1),
          nodeEnd(count, std::numeric_limits<std::int32_t>::min()),
          node(count, -1) {}
    std::vector<std::int32_t> run;  // repeats ending at the position before
    // The latest copy: its bits, its last byte, and the last byte before it
    // for a new offset (-1: from the last offset, after literals below).
    std::vector<std::int32_t> copyBits;
    std::vector<std::int32_t> copyEnd;
    std::vector<std::int32_t> copyStart;
    // The literals before the run: bits, last byte, the node of their copy.
    std::vector<std::int32_t> literalBits;
    std::vector<std::int32_t> literalEnd;
    std::vector<std::int32_t> literalFrom;
    // The node made of the latest copy, for the copy that ends at nodeEnd.
    std::vector<std::int32_t> nodeEnd;
    std::vector<std::int32_t> node;
};

struct ScanState {
    ScanState(std::span<const std::uint8_t> input, std::size_t dropNodesAt)
        : size(static_cast<std::int32_t>(input.size())),
          reach(
              static_cast<std::int32_t>(std::min<std::size_t>(std::max<std::size_t>(input.size(), 2) - 1, MaxOffset))),
          offsets(static_cast<std::size_t>(reach) + 1 + Width),
          offsetBits(static_cast<std::size_t>(reach) + 1 + Width, 0),
          backwards(input.size() + 2 * Width, 0),
          newBits(input.size() + 2, Absent),
          newStart(input.size() + 2, 0),
          bestBits(input.size()),
          bestNode(input.size()) {
        for (std::size_t o = 1; o < offsetBits.size(); ++o)
            offsetBits[o] = 8 + eliasBits32(static_cast<std::int32_t>((o - 1) / 128 + 1));
        std::reverse_copy(input.begin(), input.end(), backwards.begin());
        nodes.reserve(std::min<std::size_t>(std::max<std::size_t>(dropNodesAt, 1), 4 * input.size() + 1024));
    }

    // The node of offset o's latest copy, made once.
    std::int32_t nodeOfCopy(std::size_t o) {
        if (offsets.nodeEnd[o] == offsets.copyEnd[o]) return offsets.node[o];
        Node node{offsets.copyEnd[o], offsets.copyStart[o], -1, static_cast<std::uint16_t>(o), Kind::NewOffset};
        if (node.before < 0) {
            node.before = offsets.literalEnd[o];
            node.from = offsets.literalFrom[o];
            node.kind = Kind::LastOffset;
        }
        offsets.nodeEnd[o] = offsets.copyEnd[o];
        offsets.node[o] = static_cast<std::int32_t>(nodes.size());
        nodes.push_back(node);
        return offsets.node[o];
    }

    template <typename Change>
    void forEachRoot(Change&& change) {
        for (std::int32_t& node : bestNode) change(node);
        for (std::int32_t& node : offsets.literalFrom) change(node);
    }

    std::int32_t size;
    std::int32_t reach;
    Offsets offsets;
    std::vector<std::int32_t> offsetBits;  // a new offset's own bits
    // The input backwards, so that the bytes o back for rising o lie in order.
    std::vector<std::uint8_t> backwards;
    // For a new-offset copy of a run of k here: the bits of the best chain
    // before it and its length's code, and the last byte of that chain.
    std::vector<std::int32_t> newBits;
    std::vector<std::int32_t> newStart;
    // The best chain ending at each position.
    std::vector<std::int32_t> bestBits;
    std::vector<std::int32_t> bestNode;
    std::vector<Node> nodes;
};

struct ScanStep {
    std::int32_t bits;
    std::int32_t offset;
    std::int32_t longestRun;
};

namespace baseline {
#define BLOKARO_SCAN_AVX2 0
#include "zx0/zx0_scan_lanes.inc"
#undef BLOKARO_SCAN_AVX2
}  // namespace baseline

#if BLOKARO_SCAN_HAS_AVX2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define BLOKARO_SCAN_AVX2 1
#include "zx0/zx0_scan_lanes.inc"
#undef BLOKARO_SCAN_AVX2
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

using OffsetsStep = ScanStep (*)(ScanState&, std::int32_t);
OffsetsStep offsetsStep(ScanBuild build) {
#if BLOKARO_SCAN_HAS_AVX2
    if (build == ScanBuild::Fastest && __builtin_cpu_supports("avx2")) return avx2::scanOffsets;
#endif
    return baseline::scanOffsets;
}

}  // namespace

std::vector<Block> scanParse(std::span<const std::uint8_t> input, std::size_t dropNodesAt, ScanBuild build) {
    ScanState scan(input, dropNodesAt);
    Offsets& at = scan.offsets;
    std::vector<Node>& nodes = scan.nodes;
    const OffsetsStep step = offsetsStep(build);
    std::size_t dropAt = std::max<std::size_t>(dropNodesAt, 1);
    std::vector<std::int32_t> newIndex;

    // The stream starts as if after a copy from offset 1 that ends before
    // the first byte and costs -1 bits (the first literals have no indicator).
    at.copyBits[1] = -1;
    at.copyEnd[1] = -1;
    at.literalEnd[1] = -1;
    scan.bestBits[0] = 8 + eliasBits32(1);
    const std::int32_t streamStart = scan.nodeOfCopy(1);
    scan.bestNode[0] = static_cast<std::int32_t>(nodes.size());
    nodes.push_back({0, 0, streamStart, 1, Kind::Literals});

    std::int32_t longestRun = 0;
    for (std::int32_t index = 1; index < scan.size; ++index) {
        if (nodes.size() >= dropAt) {
            // The nodes of latest copies would move; they are made again.
            std::fill(at.nodeEnd.begin(), at.nodeEnd.end(), std::numeric_limits<std::int32_t>::min());
            dropUnreachableNodes(nodes, newIndex, [&](auto&& change) { scan.forEachRoot(change); });
            dropAt = std::max(dropAt, 2 * nodes.size());
        }
        // The best length of a new-offset copy for each run: no run here is
        // longer than the longest before by more than this byte. A tie goes
        // to the longer copy.
        const std::int32_t longest = std::min(longestRun + 1, index);
        {
            std::int32_t best = Absent;
            std::int32_t start = 0;
            for (std::int32_t k = 2; k <= longest; ++k) {
                const std::int32_t bits = scan.bestBits[static_cast<std::size_t>(index - k)] + eliasBits32(k - 1);
                if (bits <= best) {
                    best = bits;
                    start = index - k;
                }
                scan.newBits[static_cast<std::size_t>(k)] = best;
                scan.newStart[static_cast<std::size_t>(k)] = start;
            }
        }
        const ScanStep best = step(scan, index);
        longestRun = best.longestRun;
        const auto o = static_cast<std::size_t>(best.offset);
        const auto i = static_cast<std::size_t>(index);
        scan.bestBits[i] = best.bits;
        if (input[i] == input[i - o]) {
            scan.bestNode[i] = scan.nodeOfCopy(o);
        } else {
            const std::int32_t copy = scan.nodeOfCopy(o);
            scan.bestNode[i] = static_cast<std::int32_t>(nodes.size());
            nodes.push_back({index, 0, copy, static_cast<std::uint16_t>(o), Kind::Literals});
        }
    }

    std::vector<Block> blocks;
    for (std::int32_t node = scan.bestNode.back();;) {
        const Node& block = nodes[static_cast<std::size_t>(node)];
        if (block.position < 0) break;
        const auto fromPosition = [&] { return nodes[static_cast<std::size_t>(block.from)].position; };
        switch (block.kind) {
        case Kind::Literals:
            blocks.push_back({BlockKind::Literals, static_cast<std::size_t>(block.position - fromPosition()), 0});
            node = block.from;
            break;
        case Kind::NewOffset:
            blocks.push_back(
                {BlockKind::NewOffset, static_cast<std::size_t>(block.position - block.before), block.offset});
            node = scan.bestNode[static_cast<std::size_t>(block.before)];
            break;
        case Kind::LastOffset:
            blocks.push_back({BlockKind::LastOffset, static_cast<std::size_t>(block.position - block.before), 0});
            blocks.push_back({BlockKind::Literals, static_cast<std::size_t>(block.before - fromPosition()), 0});
            node = block.from;
            break;
        }
    }
    std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

}  // namespace blokaro::zx0
