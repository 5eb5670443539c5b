#include "lz4/lz4_packer.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>

namespace blokaro::lz4 {

namespace {

// The block format's rules for its end, which LZ4's decoders rely on.
constexpr std::size_t LastLiterals = 5;
constexpr std::size_t LastCopyStart = 12;  // no copy starts within this many bytes of the end

// A parse's cost: its bytes, then its sequences, in one number that orders both.
using Cost = std::int64_t;
constexpr Cost ByteCost = Cost{1} << 20;
constexpr Cost Unreached = std::numeric_limits<Cost>::max() / 4;

Cost literalsCost(std::size_t count) { return static_cast<Cost>(count + lengthBytes(count)) * ByteCost; }
// A sequence's token and offset and its copy's length bytes.
Cost copyCost(std::size_t copy) { return static_cast<Cost>(3 + lengthBytes(copy - MinCopy)) * ByteCost + 1; }

struct Copy {
    std::size_t length = 0;
    std::size_t offset = 0;
};

// The input's suffixes in order, by prefix doubling.
std::vector<std::size_t> suffixArray(std::span<const std::uint8_t> input) {
    const std::size_t n = input.size();
    std::vector<std::size_t> order(n), rank(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
        rank[i] = input[i];
    }
    for (std::size_t span = 1;; span *= 2) {
        // A suffix's rank by its first 2 x span bytes: its own, then the one span on (none: first).
        auto key = [&](std::size_t i) { return std::pair(rank[i], i + span < n ? rank[i + span] + 1 : 0); };
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return key(x) < key(y); });
        next[order[0]] = 0;
        for (std::size_t r = 1; r < n; ++r)
            next[order[r]] = next[order[r - 1]] + (key(order[r - 1]) < key(order[r]) ? 1 : 0);
        rank.swap(next);
        if (rank[order[n - 1]] == n - 1 || span >= n) return order;
    }
}

// shared[r]: the bytes the suffixes at ranks r - 1 and r begin with alike (Kasai's walk).
std::vector<std::size_t> sharedWithPrevious(std::span<const std::uint8_t> input,
                                            const std::vector<std::size_t>& order) {
    const std::size_t n = input.size();
    std::vector<std::size_t> rankOf(n), shared(n, 0);
    for (std::size_t r = 0; r < n; ++r) rankOf[order[r]] = r;
    std::size_t h = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (rankOf[i] == 0) {
            h = 0;
            continue;
        }
        const std::size_t j = order[rankOf[i] - 1];
        while (i + h < n && j + h < n && input[i + h] == input[j + h]) ++h;
        shared[rankOf[i]] = h;
        if (h > 0) --h;
    }
    return shared;
}

// At each place where a copy may start, the longest copy from any earlier
// place (every one is within reach of an input the parse takes). Of the
// suffixes that start earlier, the one sharing most with a place's suffix is
// the nearest to it in the suffix order, above or below: a stack of the
// suffixes passed, in each direction, keeps those that start earlier than
// all after them, with what each shares with the next.
std::vector<Copy> longestCopies(std::span<const std::uint8_t> input) {
    static_assert(MaxInput <= MaxOffset + 1, "every earlier place is within an offset's reach");
    const std::size_t n = input.size();
    std::vector<Copy> copies(n);
    if (n < LastCopyStart + 1) return copies;
    const std::vector<std::size_t> order = suffixArray(input);
    const std::vector<std::size_t> shared = sharedWithPrevious(input, order);
    auto offer = [&](std::size_t at, std::size_t from, std::size_t length) {
        if (at + LastCopyStart > n) return;
        length = std::min(length, n - LastLiterals - at);
        if (length >= MinCopy && length > copies[at].length) copies[at] = {length, at - from};
    };
    struct Passed {
        std::size_t rank;
        std::size_t sharedWithNext;
    };
    // One walk through the ranks, upward or downward: for each, the nearest
    // rank passed that starts earlier, and what the two share.
    const auto walk = [&](auto rankAt, auto sharedWithPassed) {
        std::vector<Passed> stack;
        for (std::size_t step = 0; step < n; ++step) {
            const std::size_t r = rankAt(step);
            std::size_t common = sharedWithPassed(r);
            while (!stack.empty() && order[stack.back().rank] > order[r]) {
                stack.pop_back();
                if (!stack.empty()) common = std::min(common, stack.back().sharedWithNext);
            }
            if (!stack.empty()) {
                offer(order[r], order[stack.back().rank], common);
                stack.back().sharedWithNext = common;
            }
            stack.push_back({r, 0});
        }
    };
    walk([](std::size_t step) { return step; }, [&](std::size_t r) { return shared[r]; });
    walk([&](std::size_t step) { return n - 1 - step; },
         [&](std::size_t r) { return r + 1 < n ? shared[r + 1] : std::size_t{0}; });
    return copies;
}

// The cheapest way to reach each place with literals since a copy's end:
// the literals' cost grows by one byte a literal and one more at 15, 270,
// 525, ...; among starts of one residue modulo 255 those steps fall alike,
// so the best of each residue is kept once.
class LiteralRuns {
public:
    // The start `from` (a copy's end, or 0) with its cost so far.
    void addStart(std::size_t from, Cost cost) {
        short_[from % 15] = {from, cost};
        pending_.push_back({from, cost});
    }
    // The best start for literals up to `at`: its place and the total.
    std::pair<std::size_t, Cost> best(std::size_t at) {
        // Starts 15 or more back go into their residue's best.
        while (!pending_.empty() && pending_.front().first + 15 <= at) {
            const auto [from, cost] = pending_.front();
            pending_.pop_front();
            Residue& r = residues_[from % 255];
            const Cost h = cost - static_cast<Cost>(from + from / 255) * ByteCost;
            if (!r.used || h < r.h) r = {true, h, from};
        }
        std::pair<std::size_t, Cost> result{0, Unreached};
        for (const Start& s : short_)
            if (s.cost < Unreached && s.from <= at && at - s.from < 15) {
                const Cost c = s.cost + literalsCost(at - s.from);
                if (c < result.second) result = {s.from, c};
            }
        if (at >= 15) {
            for (std::size_t residue = 0; residue < 255; ++residue) {
                const Residue& r = residues_[residue];
                if (!r.used) continue;
                // cost + literalsCost(at - from) by the residue's best.
                const Cost steps = static_cast<Cost>(at + 1 + (at - 15 - residue) / 255);
                const Cost c = r.h + steps * ByteCost;
                if (c < result.second) result = {r.from, c};
            }
        }
        return result;
    }

private:
    struct Start {
        std::size_t from = 0;
        Cost cost = Unreached;
    };
    struct Residue {
        bool used = false;
        Cost h = 0;
        std::size_t from = 0;
    };
    std::array<Start, 15> short_{};
    std::deque<std::pair<std::size_t, Cost>> pending_;
    std::array<Residue, 255> residues_{};
};

void putLength(std::vector<std::uint8_t>& out, std::size_t value) {
    if (value < 15) return;
    for (value -= 15; value >= 255; value -= 255) out.push_back(255);
    out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

Result<std::vector<Sequence>> tryOptimalParse(std::span<const std::uint8_t> input) {
    if (input.size() > MaxInput) return Failure{Failed::Input, 0, "LZ4 input too large"};
    const std::size_t n = input.size();
    const std::vector<Copy> copies = longestCopies(input);
    // cost[at]: the cheapest parse of input[0, at) that ends with a copy (or
    // is empty); came[at]: that copy's start, litFrom[start]: where its
    // literals began.
    std::vector<Cost> cost(n + 1, Unreached);
    std::vector<std::size_t> came(n + 1, 0), litFrom(n + 1, 0);
    cost[0] = 0;
    LiteralRuns runs;
    for (std::size_t at = 0; at <= n; ++at) {
        if (cost[at] < Unreached) runs.addStart(at, cost[at]);
        const Copy& copy = at < n ? copies[at] : Copy{};
        if (copy.length < MinCopy) continue;
        const auto [from, before] = runs.best(at);
        litFrom[at] = from;
        for (std::size_t length = MinCopy; length <= copy.length; ++length) {
            const Cost c = before + copyCost(length);
            if (c < cost[at + length]) {
                cost[at + length] = c;
                came[at + length] = at;
            }
        }
    }
    // The last sequence: literals from a copy's end to the input's end.
    std::size_t lastFrom = 0;
    Cost best = Unreached;
    for (std::size_t at = 0; at <= n; ++at)
        if (cost[at] < Unreached && cost[at] + literalsCost(n - at) < best) {
            best = cost[at] + literalsCost(n - at);
            lastFrom = at;
        }
    std::vector<Sequence> sequences{{n - lastFrom, 0, 0}};
    for (std::size_t end = lastFrom; end > 0;) {
        const std::size_t start = came[end];
        const std::size_t from = litFrom[start];
        sequences.push_back({start - from, copies[start].offset, end - start});
        end = from;
    }
    std::reverse(sequences.begin(), sequences.end());
    return sequences;
}

Result<std::vector<std::uint8_t>> tryPackBlock(std::span<const std::uint8_t> input) {
    BLOKARO_TRY_VALUE(sequences, tryOptimalParse(input));
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    for (const Sequence& s : sequences) {
        const std::size_t copyField = s.offset == 0 ? 0 : s.copy - MinCopy;
        out.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(s.literals, 15) << 4 |
                                                std::min<std::size_t>(copyField, 15)));
        putLength(out, s.literals);
        out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(at),
                   input.begin() + static_cast<std::ptrdiff_t>(at + s.literals));
        at += s.literals;
        if (s.offset == 0) break;
        out.push_back(static_cast<std::uint8_t>(s.offset & 0xFF));
        out.push_back(static_cast<std::uint8_t>(s.offset >> 8));
        putLength(out, copyField);
        at += s.copy;
    }
    return out;
}

Result<std::vector<std::uint8_t>> tryPack(std::span<const std::uint8_t> input) {
    BLOKARO_TRY_VALUE(block, tryPackBlock(input));
    block.insert(block.end(), EndMarkBytes, 0);
    return block;
}

}  // namespace blokaro::lz4
