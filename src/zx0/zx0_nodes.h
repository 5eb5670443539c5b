#pragma once
// The nodes of a parse's chosen chains, held in one vector: each node's
// `from` is an earlier node, or negative for none. Both parses drop, now and
// then, the nodes no chain can still take.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace blokaro::zx0 {

// Drops the nodes that no root leads to, moves the rest down in order (so a
// node's `from` stays an earlier node) and rewrites every index to them.
// `roots` gives its argument each index held outside the nodes, by
// reference (negative: none); `newIndex` is scratch room kept between calls.
template <typename Node, typename Roots>
void dropUnreachableNodes(std::vector<Node>& nodes, std::vector<std::int32_t>& newIndex, Roots&& roots) {
    constexpr std::int32_t Dropped = -1;
    constexpr std::int32_t Reached = 0;
    newIndex.assign(nodes.size(), Dropped);
    roots([&](std::int32_t& at) {
        if (at >= 0) newIndex[static_cast<std::size_t>(at)] = Reached;
    });
    for (std::size_t at = nodes.size(); at-- > 0;) {
        if (newIndex[at] == Reached && nodes[at].from >= 0)
            newIndex[static_cast<std::size_t>(nodes[at].from)] = Reached;
    }
    std::size_t kept = 0;
    for (std::size_t at = 0; at < nodes.size(); ++at) {
        if (newIndex[at] == Dropped) continue;
        Node node = nodes[at];
        if (node.from >= 0) node.from = newIndex[static_cast<std::size_t>(node.from)];
        newIndex[at] = static_cast<std::int32_t>(kept);
        nodes[kept++] = node;
    }
    nodes.resize(kept);
    roots([&](std::int32_t& at) {
        if (at >= 0) at = newIndex[static_cast<std::size_t>(at)];
    });
}

}  // namespace blokaro::zx0
