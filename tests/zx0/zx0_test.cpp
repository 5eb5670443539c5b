// The packer's streams given back by the reference decoder and by the
// project's Z80 decompressor in the emulator, its parse against an exhaustive
// search on small inputs, and the inputs and parses it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "random_bytes.h"
#include "reference_unpack.h"
#include "unpacker_run.h"
#include "z80/unpack_zx0_code.h"
#include "zx0/zx0_matches.h"
#include "zx0/zx0_packer.h"
#include "zx0/zx0_scan.h"

namespace blokaro::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t parseBits(std::span<const zx0::Block> blocks) {
    std::uint64_t bits = zx0::EndBits;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& b = blocks[i];
        switch (b.kind) {
        case zx0::BlockKind::Literals:
            bits += zx0::literalsBits(b.length, i == 0);
            break;
        case zx0::BlockKind::LastOffset:
            bits += zx0::lastOffsetBits(b.length);
            break;
        case zx0::BlockKind::NewOffset:
            bits += zx0::newOffsetBits(b.offset, b.length);
            break;
        }
    }
    return bits;
}

// An offset of 0 accepts a block of the kind at whatever offset it has.
bool hasBlock(std::span<const zx0::Block> blocks, zx0::BlockKind kind, std::size_t offset = 0) {
    return std::any_of(blocks.begin(), blocks.end(),
                       [&](const zx0::Block& b) { return b.kind == kind && (offset == 0 || b.offset == offset); });
}

// The stream unpacked by the Z80 routine loaded at `codeAt`.
Bytes z80Unpack(const Bytes& stream, std::size_t expectedSize, std::uint16_t codeAt = 0xF000) {
    return runUnpacker(z80::unpack_zx0_code, stream, expectedSize, codeAt, 400'000'000).bytes;
}

struct RoundTrip {
    std::string name;
    Bytes input;
    // A block the parse must use, so the decompressors meet that path.
    std::optional<zx0::BlockKind> uses;
    std::size_t usingOffset = 0;
    zx0::Parse parse = zx0::Parse::Scan;
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<RoundTrip> roundTrips() {
    const Bytes noise = randomBytes(300, 1);
    Bytes farthest = concat({randomBytes(8, 2), Bytes(zx0::MaxOffset - 8, 0)});
    farthest.insert(farthest.end(), farthest.begin(), farthest.begin() + 8);
    // Two words alternate with a changing byte between: copies from the last offset.
    Bytes repeats;
    for (std::uint8_t i = 0; i < 60; ++i) {
        repeats.insert(repeats.end(), {'a', 'b', 'c', 'd', 'e', 'f'});
        repeats.push_back(i);
    }
    Bytes offsets;
    for (std::size_t distance : {127u, 128u, 129u, 255u, 256u, 257u, 4000u, 16384u}) {
        const Bytes run = randomBytes(distance, static_cast<unsigned>(distance));
        offsets.insert(offsets.end(), run.begin(), run.end());
        offsets.insert(offsets.end(), run.begin(), run.begin() + 5);
    }
    return {
        {"one byte", {0x42}, zx0::BlockKind::Literals},
        {"two equal bytes", {7, 7}, zx0::BlockKind::LastOffset},
        {"a long run", Bytes(20000, 0), zx0::BlockKind::LastOffset},
        {"long literals", randomBytes(3000, 3), zx0::BlockKind::Literals},
        {"the largest offset", farthest, zx0::BlockKind::NewOffset, zx0::MaxOffset},
        {"last offsets between literals", repeats, zx0::BlockKind::LastOffset},
        // The scan, as the reference packer, copies from 255 and from nearer
        // places only: the shortest path takes 256 and 257 too.
        {"offsets at the low byte's edges", offsets, zx0::BlockKind::NewOffset, 255},
        {"offsets past the low byte's edges", offsets, zx0::BlockKind::NewOffset, 257, zx0::Parse::ShortestPath},
        {"few values", randomBytes(2000, 4, 3), zx0::BlockKind::NewOffset},
        {"noise then its copy", concat({noise, noise, Bytes{1}}), zx0::BlockKind::NewOffset, 300},
    };
}

class Zx0RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Zx0RoundTrip, BothDecodersGiveTheInputBack) {
    const RoundTrip& trip = GetParam();
    const auto blocks = zx0::tryOptimalParse(trip.input, {.parse = trip.parse}).value();
    if (trip.uses) {
        EXPECT_TRUE(hasBlock(blocks, *trip.uses, trip.usingOffset));
    }
    const Bytes stream = zx0::tryWriteStream(trip.input, blocks).value();
    EXPECT_EQ(stream, zx0::tryPack(trip.input, {.parse = trip.parse}).value());
    EXPECT_EQ(stream.size(), zx0::packedSize(blocks));
    EXPECT_EQ(stream.size(), (parseBits(blocks) + 7) / 8);
    EXPECT_EQ(referenceUnpack(stream), trip.input);
    EXPECT_EQ(z80Unpack(stream, trip.input.size()), trip.input);
}

INSTANTIATE_TEST_SUITE_P(Cases, Zx0RoundTrip, ::testing::ValuesIn(roundTrips()), [](const auto& test) {
    std::string name = test.param.name;
    // Test names may hold just letters, digits and underscores, so spaces and apostrophes are
    // replaced. Names that differ only in such characters would clash.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
});

TEST(Zx0Z80, TheRoutineRunsFromAnyAddress) {
    const Bytes input = randomBytes(500, 5, 4);
    const Bytes stream = zx0::tryPack(input).value();
    for (std::uint16_t at : std::vector<std::uint16_t>{0xC000, 0xF123, 0xFE00})
        EXPECT_EQ(z80Unpack(stream, input.size(), at), input) << at;
}

// The smallest stream by trying every block at every state: position, last
// offset, and whether the last block was literals (or nothing yet).
std::uint64_t exhaustiveBits(const Bytes& in) {
    const std::size_t n = in.size();
    constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    enum { Start, AfterLiterals, AfterCopy, Kinds };
    std::vector<std::uint64_t> best((n + 1) * (n + 1) * Kinds, none);
    auto at = [&](std::size_t pos, std::size_t offset, int kind) -> std::uint64_t& {
        return best[(pos * (n + 1) + offset) * Kinds + static_cast<std::size_t>(kind)];
    };
    auto relax = [](std::uint64_t& slot, std::uint64_t value) { slot = std::min(slot, value); };
    auto copies = [&](std::size_t pos, std::size_t offset, std::size_t length) {
        if (offset > pos) return false;
        for (std::size_t t = 0; t < length; ++t)
            if (in[pos + t] != in[pos + t - offset]) return false;
        return true;
    };
    at(0, 1, Start) = 0;
    for (std::size_t pos = 0; pos < n; ++pos) {
        for (std::size_t offset = 1; offset <= n; ++offset) {
            for (int kind = 0; kind < Kinds; ++kind) {
                const std::uint64_t bits = at(pos, offset, kind);
                if (bits == none) continue;
                for (std::size_t length = 1; pos + length <= n; ++length) {
                    if (kind != AfterLiterals)
                        relax(at(pos + length, offset, AfterLiterals), bits + zx0::literalsBits(length, kind == Start));
                    if (kind == AfterLiterals && copies(pos, offset, length))
                        relax(at(pos + length, offset, AfterCopy), bits + zx0::lastOffsetBits(length));
                    if (kind == Start || length < 2) continue;
                    for (std::size_t to = 1; to <= std::min(pos, zx0::MaxOffset); ++to)
                        if (copies(pos, to, length))
                            relax(at(pos + length, to, AfterCopy), bits + zx0::newOffsetBits(to, length));
                }
            }
        }
    }
    std::uint64_t smallest = none;
    for (std::size_t offset = 1; offset <= n; ++offset)
        for (int kind : {AfterLiterals, AfterCopy}) smallest = std::min(smallest, at(n, offset, kind));
    return smallest + zx0::EndBits;
}

TEST(Zx0Parse, TheShortestPathIsAsSmallAsAnExhaustiveSearchAndTheScanNearly) {
    std::uint64_t scanned = 0;
    std::uint64_t smallest = 0;
    for (unsigned seed = 0; seed < 300; ++seed) {
        const int alphabet = 2 + static_cast<int>(seed % 3);
        const Bytes input = randomBytes(1 + seed % 28, seed, alphabet);
        const auto blocks = zx0::tryOptimalParse(input, {.parse = zx0::Parse::ShortestPath, .dropNodesAt = 1}).value();
        const std::uint64_t exhaustive = exhaustiveBits(input);
        ASSERT_EQ(parseBits(blocks), exhaustive) << "seed " << seed;
        ASSERT_EQ(referenceUnpack(zx0::tryWriteStream(input, blocks).value()), input) << "seed " << seed;
        const auto scan = zx0::tryOptimalParse(input, {.dropNodesAt = 1}).value();
        ASSERT_GE(parseBits(scan), exhaustive) << "seed " << seed;
        ASSERT_EQ(referenceUnpack(zx0::tryWriteStream(input, scan).value()), input) << "seed " << seed;
        scanned += parseBits(scan);
        smallest += exhaustive;
    }
    EXPECT_LE(scanned, smallest + smallest / 100);
}

// The reference packer's rules written plainly, one offset at a time: for
// each offset the latest copy from it (at its latest repeat) and the
// literals after it up to its latest byte that differs; for each position
// the best chain ending there; ties to the smaller offset, within an offset
// to the last offset's copy, among new-offset lengths to the longer.
std::vector<zx0::Block> referenceRules(const Bytes& in) {
    struct Chain {
        std::int64_t bits;
        std::int64_t end;  // the last byte it covers
        zx0::BlockKind kind;
        std::size_t offset;
        std::shared_ptr<const Chain> before;
    };
    using Link = std::shared_ptr<const Chain>;
    const std::size_t n = in.size();
    const std::size_t reach = std::min<std::size_t>(std::max<std::size_t>(n, 2) - 1, zx0::MaxOffset);
    std::vector<Link> copy(reach + 1), literals(reach + 1), best(n);
    std::vector<std::size_t> run(reach + 1, 0);
    auto elias = [](std::int64_t v) { return static_cast<std::int64_t>(zx0::eliasBits(static_cast<std::size_t>(v))); };
    copy[1] = std::make_shared<Chain>(Chain{-1, -1, zx0::BlockKind::NewOffset, 1, nullptr});
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::int64_t>(i);
        auto offer = [&](const Link& chain) {
            if (!best[i] || chain->bits < best[i]->bits) best[i] = chain;
        };
        for (std::size_t o = 1; o <= std::max<std::size_t>(1, std::min(i, reach)); ++o) {
            if (i > 0 && in[i] == in[i - o]) {
                if (literals[o]) {
                    const std::int64_t bits = literals[o]->bits + 1 + elias(at - literals[o]->end);
                    copy[o] = std::make_shared<Chain>(Chain{bits, at, zx0::BlockKind::LastOffset, o, literals[o]});
                    offer(copy[o]);
                }
                if (++run[o] < 2) continue;
                std::size_t length = 2;
                for (std::size_t l = 3; l <= run[o]; ++l)
                    if (best[i - l]->bits + elias(static_cast<std::int64_t>(l) - 1) <=
                        best[i - length]->bits + elias(static_cast<std::int64_t>(length) - 1))
                        length = l;
                const std::int64_t bits = best[i - length]->bits + 8 +
                                          elias(static_cast<std::int64_t>((o - 1) / 128 + 1)) +
                                          elias(static_cast<std::int64_t>(length) - 1);
                if (!copy[o] || copy[o]->end != at || copy[o]->bits > bits) {
                    copy[o] = std::make_shared<Chain>(Chain{bits, at, zx0::BlockKind::NewOffset, o, best[i - length]});
                    offer(copy[o]);
                }
            } else {
                run[o] = 0;
                if (!copy[o]) continue;
                const std::int64_t length = at - copy[o]->end;
                literals[o] = std::make_shared<Chain>(
                    Chain{copy[o]->bits + 1 + elias(length) + 8 * length, at, zx0::BlockKind::Literals, 0, copy[o]});
                offer(literals[o]);
            }
        }
    }
    std::vector<zx0::Block> blocks;
    for (const Chain* c = best[n - 1].get(); c->end >= 0; c = c->before.get())
        blocks.push_back({c->kind, static_cast<std::size_t>(c->end - c->before->end), c->offset});
    std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

// Lengths around the lanes' width and inputs of few values (runs, ties and
// long repeats at many offsets), each parsed as the plain rules do: by both
// builds of the scan, and with nodes dropped after every one.
TEST(Zx0Scan, KeepsTheReferencePackersChains) {
    std::mt19937 random(21);
    std::vector<Bytes> inputs = {
        {9}, {5, 5}, Bytes(70, 0), concat({Bytes(300, 0), randomBytes(20, 5, 3), Bytes(400, 0)})};
    for (int trial = 0; trial < 120; ++trial)
        inputs.push_back(
            randomBytes(1 + random() % 700, static_cast<unsigned>(random()), 1 + static_cast<int>(random() % 5)));
    const std::size_t dropAt = zx0::PackOptions{}.dropNodesAt;
    const std::pair<zx0::ScanBuild, std::size_t> ways[] = {
        {zx0::ScanBuild::Fastest, dropAt}, {zx0::ScanBuild::Fastest, 1}, {zx0::ScanBuild::Baseline, dropAt}};
    for (const Bytes& input : inputs) {
        const auto expected = referenceRules(input);
        for (const auto& [build, drop] : ways) {
            const auto blocks = zx0::scanParse(input, drop, build);
            ASSERT_EQ(blocks.size(), expected.size()) << input.size();
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                ASSERT_EQ(blocks[b].kind, expected[b].kind) << input.size() << " block " << b;
                ASSERT_EQ(blocks[b].length, expected[b].length) << input.size() << " block " << b;
                if (blocks[b].kind == zx0::BlockKind::NewOffset) {
                    ASSERT_EQ(blocks[b].offset, expected[b].offset) << input.size() << " block " << b;
                }
            }
        }
    }
    // The default parse is the scan.
    EXPECT_EQ(zx0::tryPack(inputs.back()).value(),
              zx0::tryWriteStream(inputs.back(), zx0::scanParse(inputs.back(), dropAt)).value());
}

// Frames of a still background of few values where each changes a few bytes
// of the one before: far too many pairs for all of them to be looked at.
Bytes stillBackground(std::size_t frameSize, std::size_t frames) {
    Bytes all = randomBytes(frameSize, 11, 4);
    std::mt19937 random(12);
    for (std::size_t f = 1; f < frames; ++f) {
        all.insert(all.end(), all.end() - static_cast<std::ptrdiff_t>(frameSize), all.end());
        for (int changed = 0; changed < 6; ++changed) all[all.size() - 1 - random() % frameSize] ^= 0x55;
    }
    return all;
}

TEST(Zx0Parse, ALongStillBackgroundCopiesFromAFrameBackAsTheFullSearchDoes) {
    constexpr std::size_t FrameSize = 600;
    const Bytes input = stillBackground(FrameSize, 12);
    ASSERT_GT(zx0::samePlacePairs(input), 10 * zx0::PackOptions{}.exactPairs);
    const auto blocks = zx0::tryOptimalParse(input).value();
    EXPECT_TRUE(hasBlock(blocks, zx0::BlockKind::NewOffset, FrameSize));
    EXPECT_TRUE(hasBlock(blocks, zx0::BlockKind::LastOffset));
    const auto all = zx0::tryOptimalParse(input, {.parse = zx0::Parse::ShortestPath, .maxCandidates = 0}).value();
    EXPECT_LE(zx0::packedSize(blocks), zx0::packedSize(all) * 1001 / 1000);
    const auto limited = zx0::tryOptimalParse(input, {.parse = zx0::Parse::ShortestPath}).value();
    EXPECT_TRUE(hasBlock(limited, zx0::BlockKind::NewOffset, FrameSize));
    EXPECT_LE(zx0::packedSize(limited), zx0::packedSize(all) * 1001 / 1000);
    const Bytes stream = zx0::tryWriteStream(input, blocks).value();
    EXPECT_EQ(referenceUnpack(stream), input);
    EXPECT_EQ(z80Unpack(stream, input.size()), input);
}

// A nearly empty picture: zeros but for a few short patterns with gaps, each
// drawn at scattered places. Its pairs are far too many for all of them to be
// looked at, and its best parse copies a pattern's bytes one at a time from
// the last offset between single literals.
Bytes sparsePicture(std::uint32_t seed, std::size_t size) {
    Bytes picture(size, 0);
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fffu;
    };
    for (int pattern = 0; pattern < 24; ++pattern) {
        const std::size_t at = next() % (size - 16);
        const auto value = static_cast<std::uint8_t>(next() % 4 + 1);
        for (std::size_t j = 0; j < 12; j += 1 + next() % 3) picture[at + j] = value;
    }
    return picture;
}

TEST(Zx0Parse, ASparsePictureTheLimitedSearchPacksAsSmallAsTheSearchOfAllPairs) {
    // Seeds 9 and 76 came out a byte larger while literals after a copy that
    // another outdoes were not kept.
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 76u}) {
        const Bytes input = sparsePicture(seed, 2048);
        ASSERT_GT(zx0::samePlacePairs(input), 4 * zx0::PackOptions{}.exactPairs);
        const auto limited = zx0::tryOptimalParse(input, {.parse = zx0::Parse::ShortestPath});
        const auto all = zx0::tryOptimalParse(input, {.parse = zx0::Parse::ShortestPath, .maxCandidates = 0});
        ASSERT_TRUE(limited && all);
        EXPECT_EQ(zx0::packedSize(limited.value()), zx0::packedSize(all.value())) << "seed " << seed;
        const auto stream = zx0::tryWriteStream(input, limited.value());
        ASSERT_TRUE(stream);
        EXPECT_EQ(referenceUnpack(stream.value()), input) << "seed " << seed;
        EXPECT_EQ(z80Unpack(stream.value(), input.size()), input) << "seed " << seed;
    }
}

// For every length, the nearest place within reach that repeats it, against
// trying every offset; inputs of one to four values, so that long repeats,
// runs and ties abound.
TEST(Zx0NearestMatches, FindTheNearestPlaceOfEveryLongerCopy) {
    std::mt19937 random(13);
    for (int trial = 0; trial < 400; ++trial) {
        const Bytes input =
            randomBytes(1 + random() % 160, static_cast<unsigned>(random()), 1 + static_cast<int>(random() % 4));
        const std::size_t reach = 1 + random() % 120;
        zx0::NearestMatches matches(input, reach);
        std::vector<zx0::NearestMatch> found;
        for (std::uint32_t at = 0; at < input.size(); ++at) {
            matches.at(at, 1000, found);
            std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
            std::uint32_t longest = 1;
            for (std::uint32_t offset = 1; offset <= std::min<std::size_t>(reach, at); ++offset) {
                std::uint32_t length = 0;
                while (at + length < input.size() && input[at + length] == input[at + length - offset]) ++length;
                if (length > longest) expected.insert(expected.begin(), {offset, longest = length});
            }
            std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
            for (const auto& match : found) got.emplace_back(match.offset, match.length);
            ASSERT_EQ(got, expected) << "trial " << trial << " at " << at;
        }
    }
}

TEST(Zx0Parse, ALimitOnCandidatesStillGivesTheInputBack) {
    const Bytes input = randomBytes(5000, 6, 2);
    const Bytes stream =
        zx0::tryPack(input, {.parse = zx0::Parse::ShortestPath, .exactPairs = 0, .maxCandidates = 4}).value();
    EXPECT_EQ(referenceUnpack(stream), input);
    EXPECT_GE(stream.size(), zx0::tryPack(input, {.parse = zx0::Parse::ShortestPath}).value().size());
}

// Dropping the nodes no path can take after every few new ones (1) or
// never (the largest size) gives the same stream: the scan, and the shortest
// path with all pairs or limited.
TEST(Zx0Parse, DroppingUnreachableNodesLeavesTheStreamAsItWas) {
    Bytes structured;
    for (std::size_t i = 0; i < 6000; ++i)
        structured.push_back(static_cast<std::uint8_t>((i * i / 7 + i / 64) % 5 * 0x11));
    const std::pair<Bytes, zx0::PackOptions> cases[] = {
        {randomBytes(3000, 7, 256), {}},
        {randomBytes(6000, 8, 3), {}},
        {randomBytes(4000, 9, 2), {.parse = zx0::Parse::ShortestPath, .maxCandidates = 0}},
        {randomBytes(6000, 8, 3), {.parse = zx0::Parse::ShortestPath}},
        {structured, {}},
        {concat({randomBytes(700, 10), Bytes(3000, 0), randomBytes(700, 10)}),
         {.parse = zx0::Parse::ShortestPath, .maxCandidates = 0}},
        {concat({randomBytes(700, 10), Bytes(3000, 0), randomBytes(700, 10)}), {}},
    };
    for (const auto& [input, options] : cases) {
        zx0::PackOptions often = options;
        often.dropNodesAt = 1;
        zx0::PackOptions never = options;
        never.dropNodesAt = std::numeric_limits<std::size_t>::max();
        const Bytes stream = zx0::tryPack(input, often).value();
        EXPECT_EQ(stream, zx0::tryPack(input, never).value()) << input.size();
        EXPECT_EQ(referenceUnpack(stream), input) << input.size();
    }
}

// Each as a Failure of the input whose detail says which rule is broken.
TEST(Zx0Refusals, AnEmptyInputAndBrokenParsesAreRefused) {
    const auto empty = zx0::tryPack({});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.failure().what, Failed::Input);
    EXPECT_EQ(empty.failure().detail, zx0::EmptyInput);
    EXPECT_FALSE(zx0::tryOptimalParse({}).ok());
    const Bytes in{1, 2, 1, 2, 1, 2};
    using K = zx0::BlockKind;
    const std::vector<std::vector<zx0::Block>> broken = {
        {{K::NewOffset, 6, 1}},                                              // the first block is no copy
        {{K::Literals, 2, 0}, {K::Literals, 4, 0}},                          // literals after literals
        {{K::Literals, 2, 0}, {K::NewOffset, 4, 2}, {K::LastOffset, 0, 0}},  // empty block
        {{K::Literals, 2, 0}, {K::NewOffset, 2, 2}, {K::LastOffset, 2, 0}},  // last offset after a copy
        {{K::Literals, 2, 0}, {K::NewOffset, 4, 1}},                         // the copy gives other bytes
        {{K::Literals, 1, 0}, {K::NewOffset, 5, 2}},                         // from before the start
        {{K::Literals, 2, 0}, {K::NewOffset, 2, 2}},                         // leaves bytes uncovered
        {{K::Literals, 2, 0}, {K::NewOffset, 6, 2}},                         // runs past the end
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        const auto stream = zx0::tryWriteStream(in, broken[i]);
        ASSERT_FALSE(stream.ok()) << i;
        EXPECT_EQ(stream.failure().what, Failed::Input) << i;
        EXPECT_EQ(stream.failure().detail.rfind("ZX0 block", 0), 0u) << stream.failure().detail;
    }
    const std::vector<zx0::Block> good = {{K::Literals, 2, 0}, {K::NewOffset, 4, 2}};
    EXPECT_EQ(referenceUnpack(zx0::tryWriteStream(in, good).value()), in);
}

}  // namespace
}  // namespace blokaro::test
