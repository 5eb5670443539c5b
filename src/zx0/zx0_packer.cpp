// The optimal parse is a shortest path over the states (position, last
// offset, kind of the last block): the format prices a block by the bits it
// writes, and which block may come next depends only on the last offset and
// on whether the last block was literals. Per position it looks at every
// offset whose byte there repeats, so the work is the number of such pairs.
//
// Three minimums would take a scan of all earlier positions; each is kept in
// a form that answers at once:
//   - literals ending here, after a match ending at j: the price is the
//     match's bits - 8j plus a part that grows with the distance only through
//     the Elias code; a later j with no larger key is never worse, so a short
//     stack of candidates (CandidateStack) per offset holds all that matter;
//   - a copy from the last offset, after literals at that offset: the same,
//     over the literals that ended inside the current run of the offset;
//   - a copy from a new offset of any length up to the run: the Elias code of
//     the length is constant over each power-of-two range of lengths, so it is
//     a minimum of the best arrivals over ranges of positions (RangeMinimum).
#include "zx0/zx0_packer.h"

#include "zx0/zx0_matches.h"
#include "zx0/zx0_nodes.h"
#include "zx0/zx0_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace blokaro::zx0 {

namespace {

using Cost = std::int64_t;
constexpr Cost Unreachable = std::numeric_limits<Cost>::max() / 4;

enum class NodeKind : std::uint8_t { Start, Literals, LastOffset, NewOffset };

// One state on a chosen path: the block that ends at `position`, reached from `from`.
struct Node {
    std::uint32_t position;
    std::int32_t from;
    std::uint16_t offset;
    NodeKind kind;
};

// Twelve bytes: a long input holds a stack of these for every offset. Bits
// fit 32 bits for every input tryOptimalParse takes.
struct Candidate {
    std::uint32_t position;
    std::int32_t key;
    std::int32_t node;
};

// Candidates priced key + eliasBits(now - position): keys rise from the
// oldest to the newest. A newer candidate with a key no larger replaces older
// ones; one whose key exceeds the oldest's by more than any Elias code can
// differ is never the best.
class CandidateStack {
public:
    bool keeps(Cost key, Cost slack) const { return items_.empty() || key - items_.front().key <= slack; }
    // Inlined: the parse pushes about one a pair.
    [[gnu::always_inline]] void push(std::uint32_t position, Cost key, std::int32_t node) {
        push(Candidate{position, static_cast<std::int32_t>(key), node});
    }
    [[gnu::always_inline]] void push(const Candidate& candidate) {
        while (!items_.empty() && items_.back().key >= candidate.key) items_.pop_back();
        if (items_.size() == items_.capacity()) grow();
        items_.push_back(candidate);
    }
    void clear() { items_.clear(); }
    // Every node the candidates name, given to `change` to read or rewrite.
    template <typename Change>
    void forEachNode(Change&& change) {
        for (Candidate& c : items_) change(c.node);
    }
    // The best candidate for a block ending at `now` (before it), or nothing.
    const Candidate* best(std::uint32_t now, Cost& cost) const {
        const Candidate* chosen = nullptr;
        cost = Unreachable;
        for (const Candidate& c : items_) {
            if (c.position >= now) continue;
            const Cost total = Cost{c.key} + eliasBits(now - c.position);
            if (total < cost) {
                cost = total;
                chosen = &c;
            }
        }
        return chosen;
    }

private:
    [[gnu::noinline]] void grow() { items_.reserve(std::max<std::size_t>(8, 2 * items_.capacity())); }
    std::vector<Candidate> items_;
};

// The position of the smallest value in a range, over values given in order
// of position: each position stores the minimum of the power-of-two ranges
// that end at it.
class RangeMinimum {
public:
    explicit RangeMinimum(std::size_t size) : levels_(static_cast<std::size_t>(std::bit_width(size))) {
        for (auto& level : levels_) level.resize(size);
        values_.reserve(size);
    }
    void append(Cost value) {
        const auto at = static_cast<std::uint32_t>(values_.size());
        values_.push_back(value);
        levels_[0][at] = at;
        for (std::size_t p = 1; p < levels_.size(); ++p) {
            const std::size_t half = std::size_t{1} << (p - 1);
            levels_[p][at] = at >= half ? better(levels_[p - 1][at], levels_[p - 1][at - half]) : levels_[p - 1][at];
        }
    }
    std::uint32_t argmin(std::size_t first, std::size_t last) const {
        const auto p = static_cast<std::size_t>(std::bit_width(last - first + 1) - 1);
        return better(levels_[p][last], levels_[p][first + (std::size_t{1} << p) - 1]);
    }
    Cost value(std::size_t at) const { return values_[at]; }

private:
    std::uint32_t better(std::uint32_t a, std::uint32_t b) const { return values_[b] < values_[a] ? b : a; }
    std::vector<std::vector<std::uint32_t>> levels_;
    std::vector<Cost> values_;
};

// The best start for a new-offset copy ending at `end`, over lengths 2..k:
// the arrival's bits plus the length's Elias code. Whole power-of-two ranges
// of lengths are shared by every offset at this end, so they are kept.
class NewOffsetStarts {
public:
    explicit NewOffsetStarts(const RangeMinimum& arrivals) : arrivals_(arrivals) {}
    void moveTo(std::uint32_t end) {
        end_ = end;
        whole_.clear();
    }
    // Cost including the length's bits, and the start position.
    std::pair<Cost, std::uint32_t> best(std::size_t k) {
        // Many offsets' runs have the same length here.
        const bool remembered = k < Remembered;
        if (remembered && seenAt_[k] == end_ + 1) return seen_[k];
        const auto range = static_cast<std::size_t>(std::bit_width(k - 1) - 1);
        std::pair<Cost, std::uint32_t> result = partial(range, k);
        if (range > 0) {
            while (whole_.size() < range) {
                const std::size_t b = whole_.size();
                auto candidate = partial(b, std::size_t{2} << b);
                if (!whole_.empty() && whole_.back().first <= candidate.first) candidate = whole_.back();
                whole_.push_back(candidate);
            }
            if (whole_[range - 1].first < result.first) result = whole_[range - 1];
        }
        if (remembered) {
            seen_[k] = result;
            seenAt_[k] = end_ + 1;
        }
        return result;
    }

private:
    // Lengths 2^b + 1 .. longest, whose length - 1 all have b + 1 significant bits.
    std::pair<Cost, std::uint32_t> partial(std::size_t b, std::size_t longest) const {
        const std::uint32_t at = arrivals_.argmin(end_ - longest, end_ - (std::size_t{1} << b) - 1);
        return {arrivals_.value(at) + static_cast<Cost>(2 * b + 1), at};
    }
    static constexpr std::size_t Remembered = 64;
    const RangeMinimum& arrivals_;
    std::uint32_t end_ = 0;
    std::vector<std::pair<Cost, std::uint32_t>> whole_;
    std::array<std::pair<Cost, std::uint32_t>, Remembered> seen_{};
    std::array<std::uint32_t, Remembered> seenAt_{};  // end + 1 of the position they are for
};

struct PendingMatch {
    std::uint16_t offset;
    NodeKind kind;
    Cost cost;
    // The node it follows; for a copy from the last offset, the node before
    // the literals it follows, which end at literalsEnd: most literals that
    // could come before such a copy never do, so they get no node of their own
    // until one does.
    std::int32_t from;
    std::uint32_t literalsEnd = 0;
    std::int32_t node = -1;
};

// How the parse looks for copies. All pairs where they are few against the
// whole triangle of positions and offsets within reach (the work of a parse
// that tries every offset everywhere: the reference point for the time it
// may take); otherwise, at each position, the runs of offsets under way, the
// nearest places of each longer copy (far ones among them), the nearest
// places of the byte (as many as that triangle's breadth affords), runs
// that broke a few bytes ago (a copy from the last offset after a few
// literals) and the offsets of the latest near-best copies.
struct Search {
    bool limited = false;
    std::size_t nearestPlaces = 0;
    std::size_t longer = 0;
    std::size_t runsGoing = 0;
    std::size_t pairs = 0;
};
// A pair costs this parse some six times what a position and offset cost a
// scan of the whole triangle: a 48th of the triangle keeps the search of all
// pairs under a quarter of such a scan's time.
constexpr std::size_t PairsPerExactShare = 48;
constexpr std::size_t ReachPerNearestPlace = 64;
// Places of the byte passed over (their offsets already visited) for each
// one looked at, at most.
constexpr std::size_t StepsPerNearestPlace = 16;
// Positions ahead whose nearest longer copies are started here where the
// byte here repeats too: a copy now, literals, and the same offset again.
constexpr std::uint32_t LookAhead = 16;
// The latest offsets of copies within RecentMargin bits of the best copy at
// their end, and how long a broken run may start again.
constexpr std::size_t RecentOffsets = 64;
constexpr Cost RecentMargin = 2;
constexpr std::int64_t PauseGap = 16;

Search searchFor(std::span<const std::uint8_t> input, const PackOptions& options) {
    std::uint64_t triangle = 0;
    for (std::size_t i = 0; i < input.size(); ++i) triangle += std::min(i, MaxOffset);
    const std::size_t pairs = samePlacePairs(input);
    if (options.maxCandidates == 0 || pairs <= options.exactPairs || pairs <= triangle / PairsPerExactShare) {
        return {.pairs = pairs};
    }
    const std::uint64_t breadth = triangle / input.size() / ReachPerNearestPlace;
    const std::size_t fewest = std::max<std::size_t>(1, options.maxCandidates / 4);
    return {true, std::clamp<std::size_t>(static_cast<std::size_t>(breadth), fewest, 8 * options.maxCandidates),
            options.maxCandidates, 2 * options.maxCandidates, pairs};
}

}  // namespace

std::size_t samePlacePairs(std::span<const std::uint8_t> input) {
    std::size_t inReach[256] = {};
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (i > MaxOffset) --inReach[input[i - MaxOffset - 1]];
        pairs += inReach[input[i]]++;
    }
    return pairs;
}

Result<std::vector<Block>> tryOptimalParse(std::span<const std::uint8_t> input, const PackOptions& options) {
    if (input.empty()) return Failure{Failed::Input, 0, EmptyInput};
    if (input.size() > MaxInput) return Failure{Failed::Input, 0, "ZX0 input too large"};
    if (options.parse == Parse::Scan && input.size() <= MaxScanInput) return scanParse(input, options.dropNodesAt);
    const auto n = static_cast<std::uint32_t>(input.size());
    const std::size_t offsets = std::min<std::size_t>(n, MaxOffset);
    // No two Elias codes of lengths within the input differ by more.
    const Cost slack = eliasBits(n);

    std::vector<Node> nodes{{0, -1, 1, NodeKind::Start}};
    std::vector<std::int32_t> arrivalNode(n + 1, -1);
    RangeMinimum arrivals(n + 1);
    NewOffsetStarts newStarts(arrivals);

    // Earlier places of each byte, nearest first; with a limit, the nearest
    // places of each length instead.
    const Search search = searchFor(input, options);
    const bool limited = search.limited;
    std::vector<std::int32_t> previousSame(n);
    {
        std::vector<std::int32_t> last(256, -1);
        for (std::uint32_t i = 0; i < n; ++i) {
            previousSame[i] = last[input[i]];
            last[input[i]] = static_cast<std::int32_t>(i);
        }
    }
    // The offsets of the nearest longer copies at each position.
    std::vector<std::uint32_t> aheadStart;
    std::vector<std::uint16_t> aheadOffsets;
    if (limited) {
        NearestMatches nearest(input, offsets);
        std::vector<NearestMatch> found;
        aheadStart.reserve(n + 1);
        for (std::uint32_t t = 0; t < n; ++t) {
            aheadStart.push_back(static_cast<std::uint32_t>(aheadOffsets.size()));
            nearest.at(t, search.longer, found);
            for (const NearestMatch& m : found) aheadOffsets.push_back(static_cast<std::uint16_t>(m.offset));
        }
        aheadStart.push_back(static_cast<std::uint32_t>(aheadOffsets.size()));
    }
    std::vector<std::uint16_t> recent;
    std::vector<bool> isRecent(offsets + 1, false);
    std::vector<std::uint32_t> competitiveAt(offsets + 1, 0);
    std::vector<std::uint16_t> paused;
    std::vector<std::uint16_t> pausedNext;

    std::vector<std::uint32_t> runLength(offsets + 1, 0);
    std::vector<std::int64_t> runSeen(offsets + 1, -2);
    std::vector<CandidateStack> literalsAfter(offsets + 1);  // matches at each offset, for literals
    std::vector<CandidateStack> copiesAfter(offsets + 1);    // literals at each offset, for a copy
    CandidateStack anyLiterals;                              // the best match at each position

    // The stream starts as if after a match at offset 1 whose indicator bit is not written.
    anyLiterals.push({0, -1, 0});
    literalsAfter[1].push({0, -1, 0});

    std::vector<std::uint16_t> current;
    std::vector<std::uint16_t> next;
    std::vector<PendingMatch> pending;
    // Room for a node a pair (most pairs make one) up to the first drop, at once.
    nodes.reserve(std::size_t{4} * n + std::min(search.pairs, options.dropNodesAt));
    auto nodeFor = [&](PendingMatch& match, std::uint32_t at) {
        if (match.node < 0) {
            std::int32_t from = match.from;
            if (match.kind == NodeKind::LastOffset) {
                from = static_cast<std::int32_t>(nodes.size());
                nodes.push_back({match.literalsEnd, match.from, match.offset, NodeKind::Literals});
            }
            match.node = static_cast<std::int32_t>(nodes.size());
            nodes.push_back({at, from, match.offset, match.kind});
        }
        return match.node;
    };

    // Nodes pile up to twice those kept at the last drop, so the drops cost
    // a fixed share of the time; small inputs never need one.
    std::size_t dropAt = std::max<std::size_t>(options.dropNodesAt, 1);
    std::vector<std::int32_t> newIndex;
    // The start is kept whether a chain leads to it or not: index 0 names it.
    std::int32_t startNode = 0;
    auto nodeRoots = [&](auto&& change) {
        change(startNode);
        for (std::int32_t& at : arrivalNode) change(at);
        for (auto* stacks : {&literalsAfter, &copiesAfter})
            for (CandidateStack& stack : *stacks) stack.forEachNode(change);
        anyLiterals.forEachNode(change);
    };

    for (std::uint32_t i = 0;; ++i) {
        if (nodes.size() >= dropAt) {
            dropUnreachableNodes(nodes, newIndex, nodeRoots);
            dropAt = std::max(dropAt, 2 * nodes.size());
        }
        // Matches ending here: every offset whose run reaches the previous byte.
        pending.clear();
        newStarts.moveTo(i);
        std::size_t bestMatch = 0;
        Cost bestMatchCost = Unreachable;
        // A copy ending here that the best one here outdoes: from that one,
        // the same literals and a new copy from this offset cost no more than
        // these literals and a copy from the last offset. The limited search
        // does not keep its run going; literals after it it keeps, as a copy
        // of one byte from the last offset has no such stand-in (sparse
        // screens take them between bytes of a pattern a few bytes back).
        auto outdone = [&](const PendingMatch& match) {
            return match.cost >= bestMatchCost + eliasBits((match.offset - 1u) / 128 + 1) + 8;
        };
        for (std::uint16_t o : current) {
            PendingMatch match{o, NodeKind::NewOffset, Unreachable, -1};
            if (runLength[o] >= 2) {
                const auto [cost, start] = newStarts.best(runLength[o]);
                if (cost < Unreachable) {
                    match.cost = cost + eliasBits((o - 1u) / 128 + 1) + 8;
                    match.from = arrivalNode[start];
                }
            }
            Cost copyCost;
            if (const Candidate* c = copiesAfter[o].best(i, copyCost); c != nullptr && copyCost + 1 < match.cost) {
                match = {o, NodeKind::LastOffset, copyCost + 1, c->node, c->position};
            }
            if (match.cost >= Unreachable) continue;
            if (match.cost < bestMatchCost) {
                bestMatchCost = match.cost;
                bestMatch = pending.size();
            }
            pending.push_back(match);
        }

        // The best arrival here: that match, or literals after the best match at some earlier position.
        Cost arrival = Unreachable;
        if (i > 0) {
            Cost literalsCost;
            const Candidate* c = anyLiterals.best(i, literalsCost);
            if (c != nullptr) literalsCost += 8 * static_cast<Cost>(i) + 1;
            if (bestMatchCost <= literalsCost) {
                arrival = bestMatchCost;
                arrivalNode[i] = nodeFor(pending[bestMatch], i);
            } else {
                arrival = literalsCost;
                arrivalNode[i] = static_cast<std::int32_t>(nodes.size());
                nodes.push_back({i, c->node, nodes[static_cast<std::size_t>(c->node)].offset, NodeKind::Literals});
            }
        }
        // The start is no arrival for a copy: the stream opens with literals.
        arrivals.append(arrival);
        if (i == n) break;
        if (bestMatchCost < Unreachable) {
            const Cost key = bestMatchCost - 8 * static_cast<Cost>(i);
            if (anyLiterals.keeps(key, slack)) anyLiterals.push(i, key, nodeFor(pending[bestMatch], i));
            if (limited) {
                for (const PendingMatch& match : pending) {
                    if (match.cost > bestMatchCost + RecentMargin) continue;
                    const std::uint16_t o = match.offset;
                    auto it = isRecent[o] ? std::find(recent.begin(), recent.end(), o) : recent.end();
                    if (it == recent.end()) {
                        if (recent.size() < RecentOffsets) {
                            it = recent.insert(recent.end(), o);
                        } else {
                            it = recent.end() - 1;
                            isRecent[*it] = false;
                            *it = o;
                        }
                        isRecent[o] = true;
                    }
                    std::rotate(recent.begin(), it, it + 1);
                }
            }
        }

        // Offsets at which the byte here repeats: their runs go on, and
        // literals ending here may be followed by a copy from that offset.
        next.clear();
        auto visit = [&](std::uint32_t offset) {
            const auto o = static_cast<std::uint16_t>(offset);
            if (runSeen[o] == static_cast<std::int64_t>(i)) return;
            if (runSeen[o] == static_cast<std::int64_t>(i) - 1) {
                ++runLength[o];
            } else {
                // A run found late may have begun before: copies at the
                // offset may start anywhere in it.
                std::uint32_t length = 1;
                if (limited) {
                    while (length < 1024 && i >= offset + length && input[i - length] == input[i - length - offset])
                        ++length;
                }
                runLength[o] = length;
                copiesAfter[o].clear();
            }
            runSeen[o] = i;
            next.push_back(o);
            Cost literalsCost;
            if (const Candidate* c = literalsAfter[o].best(i, literalsCost); c != nullptr) {
                const Cost cost = literalsCost + 8 * static_cast<Cost>(i) + 1;
                if (copiesAfter[o].keeps(cost, slack)) copiesAfter[o].push(i, cost, c->node);
            }
        };
        // The nearest `limit` places along a chain of earlier places (all within reach for 0).
        auto walk = [&](const std::vector<std::int32_t>& chain, std::size_t limit) {
            std::size_t looked = 0;
            std::size_t steps = 0;
            for (std::int32_t p = chain[i]; p >= 0 && i - static_cast<std::uint32_t>(p) <= offsets;
                 p = chain[static_cast<std::size_t>(p)]) {
                const std::uint32_t offset = i - static_cast<std::uint32_t>(p);
                if (limit != 0) {
                    // Places whose offset is visited already are passed over, up to a point.
                    if (++steps > StepsPerNearestPlace * limit) break;
                    if (runSeen[offset] == static_cast<std::int64_t>(i)) continue;
                    if (looked++ == limit) break;
                }
                if (input[static_cast<std::size_t>(p)] == input[i]) visit(offset);
            }
        };
        if (!limited) {
            walk(previousSame, 0);
        } else {
            // The runs under way go on (up to twice the limit, oldest first,
            // so a position's work stays bounded) unless outdone here (found
            // again later, with the bytes before, where they are worth it);
            // those that broke lately may start again (a copy from the last
            // offset after literals);
            // new ones start at the nearest place of each longer copy, at
            // the offsets of the latest near-best copies and at the nearest
            // places of the byte.
            std::size_t going = 0;
            for (const PendingMatch& match : pending)
                if (!outdone(match)) competitiveAt[match.offset] = i;
            for (std::uint16_t o : current) {
                if (going == search.runsGoing) break;
                if (runLength[o] >= 2 && competitiveAt[o] != i && !isRecent[o]) continue;
                if (input[i] == input[i - o]) {
                    visit(o);
                    ++going;
                } else {
                    pausedNext.push_back(o);
                }
            }
            for (std::uint16_t o : paused) {
                if (runSeen[o] == static_cast<std::int64_t>(i)) continue;
                if (input[i] == input[i - o]) {
                    visit(o);
                } else if (static_cast<std::int64_t>(i) - runSeen[o] < PauseGap) {
                    pausedNext.push_back(o);
                }
            }
            std::swap(paused, pausedNext);
            pausedNext.clear();
            const std::uint32_t aheadEnd = std::min<std::uint32_t>(n, i + 1 + LookAhead);
            for (std::size_t k = aheadStart[i]; k < aheadStart[aheadEnd]; ++k) {
                const std::uint16_t o = aheadOffsets[k];
                if (o <= i && input[i] == input[i - o]) visit(o);
            }
            for (std::uint16_t o : recent)
                if (o <= i && input[i] == input[i - o]) visit(o);
            walk(previousSame, search.nearestPlaces);
        }
        // Only now: literals after a match need at least one byte.
        for (PendingMatch& match : pending) {
            const Cost key = match.cost - 8 * static_cast<Cost>(i);
            if (literalsAfter[match.offset].keeps(key, slack)) {
                literalsAfter[match.offset].push(i, key, nodeFor(match, i));
            }
        }
        std::swap(current, next);
    }

    std::vector<Block> blocks;
    for (std::int32_t at = arrivalNode[n]; nodes[static_cast<std::size_t>(at)].kind != NodeKind::Start;) {
        const Node& node = nodes[static_cast<std::size_t>(at)];
        const Node& from = nodes[static_cast<std::size_t>(node.from)];
        const std::size_t length = node.position - from.position;
        switch (node.kind) {
        case NodeKind::Literals:
            blocks.push_back({BlockKind::Literals, length, 0});
            break;
        case NodeKind::LastOffset:
            blocks.push_back({BlockKind::LastOffset, length, 0});
            break;
        case NodeKind::NewOffset:
            blocks.push_back({BlockKind::NewOffset, length, node.offset});
            break;
        case NodeKind::Start:
            break;
        }
        at = node.from;
    }
    std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

Result<std::vector<std::uint8_t>> tryPack(std::span<const std::uint8_t> input, const PackOptions& options) {
    BLOKARO_TRY_VALUE(blocks, tryOptimalParse(input, options));
    return tryWriteStream(input, blocks);
}

std::size_t packedSize(std::span<const Block> blocks) {
    std::uint64_t bits = EndBits;
    bool first = true;
    for (const Block& block : blocks) {
        switch (block.kind) {
        case BlockKind::Literals:
            bits += literalsBits(block.length, first);
            break;
        case BlockKind::LastOffset:
            bits += lastOffsetBits(block.length);
            break;
        case BlockKind::NewOffset:
            bits += newOffsetBits(block.offset, block.length);
            break;
        }
        first = false;
    }
    return static_cast<std::size_t>((bits + 7) / 8);
}

}  // namespace blokaro::zx0
