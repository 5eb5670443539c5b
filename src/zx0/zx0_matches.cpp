#include "zx0/zx0_matches.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace blokaro::zx0 {

namespace {

constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

// Suffixes sorted by doubling the prefix they are sorted on, each round two
// counting sorts: linear rounds, and as many as the longest repeat needs.
std::vector<std::uint32_t> suffixArray(std::span<const std::uint8_t> input, std::vector<std::uint32_t>& rank) {
    const std::size_t n = input.size();
    std::vector<std::uint32_t> order(n);
    std::vector<std::uint32_t> scratch(n);
    rank.assign(input.begin(), input.end());
    std::vector<std::size_t> count;
    std::size_t classes = 256;
    auto sortByRank = [&](const std::vector<std::uint32_t>& from) {
        count.assign(classes + 1, 0);
        for (std::size_t i = 0; i < n; ++i) ++count[rank[i] + 1];
        for (std::size_t c = 1; c <= classes; ++c) count[c] += count[c - 1];
        for (std::uint32_t at : from) order[count[rank[at]]++] = at;
    };
    for (std::uint32_t i = 0; i < n; ++i) scratch[i] = i;
    sortByRank(scratch);
    for (std::size_t k = 1;; k <<= 1) {
        // First the suffixes with nothing k bytes on, then the rest in the
        // order of the suffix k bytes on; a stable sort by rank finishes it.
        std::size_t filled = 0;
        for (std::size_t i = n > k ? n - k : 0; i < n; ++i) scratch[filled++] = static_cast<std::uint32_t>(i);
        for (std::uint32_t at : order)
            if (at >= k) scratch[filled++] = static_cast<std::uint32_t>(at - k);
        sortByRank(scratch);
        auto second = [&](std::uint32_t at) { return at + k < n ? std::int64_t{rank[at + k]} : -1; };
        scratch[order[0]] = 0;
        std::uint32_t next = 1;
        for (std::size_t j = 1; j < n; ++j) {
            const std::uint32_t a = order[j - 1];
            const std::uint32_t b = order[j];
            const bool same = rank[a] == rank[b] && second(a) == second(b);
            scratch[b] = same ? next - 1 : next++;
        }
        std::swap(rank, scratch);
        if (next == n) break;
        classes = next;
    }
    return order;
}

}  // namespace

NearestMatches::NearestMatches(std::span<const std::uint8_t> input, std::size_t reach)
    : size_(input.size()), reach_(reach), leaves_(std::bit_ceil(std::max<std::size_t>(input.size(), 1))) {
    const std::size_t n = size_;
    const std::vector<std::uint32_t> order = suffixArray(input, rankOf_);
    // Each suffix shares at least one byte fewer with its neighbour than the
    // suffix one byte before it did (Kasai's walk).
    std::vector<std::uint32_t> shared(n, 0);
    std::size_t run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t r = rankOf_[i];
        if (r == 0) {
            run = 0;
            continue;
        }
        const std::size_t j = order[r - 1];
        while (i + run < n && j + run < n && input[i + run] == input[j + run]) ++run;
        shared[r] = static_cast<std::uint32_t>(run);
        if (run > 0) --run;
    }
    sharedSpans_.push_back(std::move(shared));
    for (std::size_t width = 2; width <= n; width <<= 1) {
        const std::vector<std::uint32_t>& below = sharedSpans_.back();
        std::vector<std::uint32_t> level(n - width + 1);
        for (std::size_t q = 0; q < level.size(); ++q) level[q] = std::min(below[q], below[q + width / 2]);
        sharedSpans_.push_back(std::move(level));
    }
    passed_.assign(2 * leaves_, -1);
}

// The bytes shared by the suffixes at two ranks, fromRank < toRank.
std::uint32_t NearestMatches::commonPrefix(std::size_t fromRank, std::size_t toRank) const {
    const std::size_t first = fromRank + 1;
    const auto level = static_cast<std::size_t>(std::bit_width(toRank - first + 1) - 1);
    const std::vector<std::uint32_t>& spans = sharedSpans_[level];
    return std::min(spans[first], spans[toRank + 1 - (std::size_t{1} << level)]);
}

std::size_t NearestMatches::nearestPassedBelow(std::size_t rank, std::int32_t atLeast) const {
    for (std::size_t node = leaves_ + rank; node > 1; node >>= 1) {
        if ((node & 1) == 0 || passed_[node - 1] < atLeast) continue;
        node -= 1;
        while (node < leaves_) node = passed_[2 * node + 1] >= atLeast ? 2 * node + 1 : 2 * node;
        return node - leaves_;
    }
    return None;
}

std::size_t NearestMatches::nearestPassedAbove(std::size_t rank, std::int32_t atLeast) const {
    for (std::size_t node = leaves_ + rank; node > 1; node >>= 1) {
        if ((node & 1) == 1 || passed_[node + 1] < atLeast) continue;
        node += 1;
        while (node < leaves_) node = passed_[2 * node] >= atLeast ? 2 * node : 2 * node + 1;
        return node - leaves_;
    }
    return None;
}

std::int32_t NearestMatches::largestPassed(std::size_t firstRank, std::size_t lastRank) const {
    std::int32_t largest = -1;
    for (std::size_t lo = leaves_ + firstRank, hi = leaves_ + lastRank + 1; lo < hi; lo >>= 1, hi >>= 1) {
        if ((lo & 1) != 0) largest = std::max(largest, passed_[lo++]);
        if ((hi & 1) != 0) largest = std::max(largest, passed_[--hi]);
    }
    return largest;
}

void NearestMatches::at(std::uint32_t position, std::size_t limit, std::vector<NearestMatch>& out) {
    out.clear();
    const std::size_t rank = rankOf_[position];
    auto atLeast = static_cast<std::int32_t>(position > reach_ ? position - reach_ : 0);
    while (out.size() < limit) {
        // The place passed, no farther than the last one found, that shares
        // the most bytes: it is one of the nearest in rank on either side.
        const std::size_t below = nearestPassedBelow(rank, atLeast);
        const std::size_t above = nearestPassedAbove(rank, atLeast);
        const std::uint32_t belowShares = below == None ? 0 : commonPrefix(below, rank);
        const std::uint32_t aboveShares = above == None ? 0 : commonPrefix(rank, above);
        const std::uint32_t length = std::max(belowShares, aboveShares);
        if (length < 2) break;
        // Every rank sharing that many bytes, and the nearest place among them.
        std::size_t first = below != None && belowShares == length ? below : rank;
        for (std::size_t step = std::bit_floor(std::max<std::size_t>(first, 1)); step > 0; step >>= 1) {
            if (first >= step && commonPrefix(first - step, rank) >= length) first -= step;
        }
        std::size_t last = above != None && aboveShares == length ? above : rank;
        for (std::size_t step = std::bit_floor(size_); step > 0; step >>= 1) {
            if (last + step < size_ && commonPrefix(rank, last + step) >= length) last += step;
        }
        const std::int32_t nearest = largestPassed(first, last);
        out.push_back({position - static_cast<std::uint32_t>(nearest), length});
        atLeast = nearest + 1;
    }
    std::size_t node = leaves_ + rank;
    passed_[node] = static_cast<std::int32_t>(position);
    for (node >>= 1; node >= 1; node >>= 1) passed_[node] = std::max(passed_[2 * node], passed_[2 * node + 1]);
}

}  // namespace blokaro::zx0
