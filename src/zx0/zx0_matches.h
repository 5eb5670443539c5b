#pragma once
// The copies worth trying at each position of an input: for every length, the
// nearest earlier place within reach that repeats that many bytes. A farther
// place is only worth it for a longer copy, so these few (shorter and nearer
// in turn) stand for all the places of a position, however many repeat its
// byte. Found through the input's suffix array: the places whose suffixes
// share at least L bytes with the position's form one range of it, and the
// nearest of those already passed is the largest position in that range.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace blokaro::zx0 {

struct NearestMatch {
    std::uint32_t offset;
    std::uint32_t length;  // >= 2; may run on past the place it copies from
};

class NearestMatches {
public:
    // `reach`: the largest offset a copy may take.
    NearestMatches(std::span<const std::uint8_t> input, std::size_t reach);

    // The matches at `position`, longest (and farthest) first, at most
    // `limit` of them. Positions are asked in order, each once: the places a
    // match may copy from are those asked before.
    void at(std::uint32_t position, std::size_t limit, std::vector<NearestMatch>& out);

private:
    std::uint32_t commonPrefix(std::size_t fromRank, std::size_t toRank) const;
    std::size_t nearestPassedBelow(std::size_t rank, std::int32_t atLeast) const;
    std::size_t nearestPassedAbove(std::size_t rank, std::int32_t atLeast) const;
    std::int32_t largestPassed(std::size_t firstRank, std::size_t lastRank) const;

    std::size_t size_;
    std::size_t reach_;
    std::vector<std::uint32_t> rankOf_;
    // The bytes the suffixes at ranks r - 1 and r share, and minimums of
    // power-of-two spans of them.
    std::vector<std::vector<std::uint32_t>> sharedSpans_;
    // A max tree over ranks of the positions passed so far (-1: not yet).
    std::size_t leaves_;
    std::vector<std::int32_t> passed_;
};

}  // namespace blokaro::zx0
