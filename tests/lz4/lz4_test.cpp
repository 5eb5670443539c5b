// The packer's blocks given back by LZ4's own decoder, by the stream reader
// and by the Z80 unpacker in the emulator (which must write nothing past
// them and leave HL and DE just past the stream and the output); its parse
// against an exhaustive search; the streams the reader refuses.
#include <lz4.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lz4/lz4_packer.h"
#include "random_bytes.h"
#include "unpacker_run.h"
#include "z80/unpack_lz4_code.h"

namespace blokaro::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The stream unpacked by the Z80 routine loaded at `codeAt`.
UnpackerRun z80Unpack(const Bytes& stream, std::size_t expectedSize, std::uint16_t codeAt = 0xF000) {
    return runUnpacker(z80::unpack_lz4_code, stream, expectedSize, codeAt, 100'000'000);
}

// A case with a null uses is packed and unpacked like the others, only without a check on its
// sequences.
struct RoundTrip {
    std::string name;
    Bytes input;
    // What the parse must hold, so the unpacker meets that path.
    std::function<bool(const std::vector<lz4::Sequence>&)> uses;
};

bool any(const std::vector<lz4::Sequence>& s, const std::function<bool(const lz4::Sequence&)>& f) {
    return std::any_of(s.begin(), s.end(), f);
}

std::vector<RoundTrip> roundTrips() {
    // Far, in an input that leaves room for its stream in the emulator's memory.
    constexpr std::size_t Far = 30000;
    // The first 20 bytes and the filler make exactly Far bytes, so the repeat of those 20 starts
    // at 30000 and its source lies 30000 back. The 12 bytes after it keep the whole repeat clear
    // of the block's end, where copies are not allowed.
    Bytes farthest = concat({randomBytes(20, 2), randomBytes(Far - 20, 3, 2)});
    farthest = concat({farthest, Bytes(farthest.begin(), farthest.begin() + 20), randomBytes(12, 4)});
    const Bytes word = randomBytes(7, 5);
    Bytes near;
    // Each round adds 8 bytes, so the word recurs at offset 8, and the changing counter byte ends
    // a copy from an earlier round.
    for (std::uint8_t i = 0; i < 50; ++i) near = concat({near, word, Bytes{i}});
    return {
        {"empty", {}, [](const auto& s) { return s.size() == 1 && s[0].literals == 0; }},
        {"one byte", {0x42}, [](const auto& s) { return s.size() == 1; }},
        {"twelve bytes, too few for a copy", Bytes(12, 7), [](const auto& s) { return s.size() == 1; }},
        {"thirteen, one copy", Bytes(13, 7),
         [](const auto& s) { return s.size() == 2 && s[0].literals == 1 && s[0].copy == 7 && s[0].offset == 1; }},
        {"fourteen literals", randomBytes(14, 6), [](const auto& s) { return s[0].literals == 14; }},
        {"fifteen literals", randomBytes(15, 6), [](const auto& s) { return s[0].literals == 15; }},
        {"269 literals", randomBytes(269, 7), [](const auto& s) { return s[0].literals == 269; }},
        {"270 literals", randomBytes(270, 7), [](const auto& s) { return s[0].literals == 270; }},
        {"1000 literals", randomBytes(1000, 8), [](const auto& s) { return s[0].literals == 1000; }},
        // 18 has no length byte, 20 one, 276 two (255, 2); 19 and 274 would
        // tie with one literal after 18 and 273.
        {"copies of 18, 20 and 276",
         concat({randomBytes(9, 9), Bytes(19, 1), randomBytes(9, 10), Bytes(21, 2), randomBytes(9, 11), Bytes(277, 3),
                 randomBytes(9, 12)}),
         [](const auto& s) {
             // A run of n equal bytes costs one literal and a copy of n - 1 at offset 1, so the
             // runs of 19, 21 and 277 give these lengths.
             for (const std::size_t copy : {18u, 20u, 276u})
                 if (!any(s, [&](const lz4::Sequence& q) { return q.copy == copy; })) return false;
             return true;
         }},
        {"a long run, overlapping", Bytes(5000, 0),
         [](const auto& s) { return any(s, [](const lz4::Sequence& q) { return q.copy > 1000 && q.offset == 1; }); }},
        {"a repeating pattern", concat({Bytes(30, 0), near, randomBytes(5, 14)}),
         [](const auto& s) { return any(s, [](const lz4::Sequence& q) { return q.offset == 8; }); }},
        {"the farthest copy", farthest,
         [&](const auto& s) {
             // Far is a compile-time constant, so this stored check can still use it after the
             // function has returned; an ordinary local captured by reference would dangle. The
             // copy may exceed 20 if the bytes after the repeat happen to match too.
             return any(s, [&](const lz4::Sequence& q) { return q.offset == Far && q.copy >= 20; });
         }},
        {"noise", randomBytes(3000, 15), nullptr},
        {"few symbols", randomBytes(3000, 16, 3), nullptr},
    };
}

TEST(Lz4RoundTrip, BlocksComeBackFromLz4sDecoderTheReaderAndTheZ80Unpacker) {
    for (const RoundTrip& c : roundTrips()) {
        SCOPED_TRACE(c.name);
        const auto sequences = lz4::tryOptimalParse(c.input);
        ASSERT_TRUE(sequences);
        if (c.uses) {
            EXPECT_TRUE(c.uses(sequences.value()));
        }
        const Bytes block = lz4::tryPackBlock(c.input).value();
        const Bytes stream = lz4::tryPack(c.input).value();
        // The stream is the bare block followed by a two-byte end mark. LZ4's decoder gets the
        // block alone, the reader and the Z80 routine the stream.
        ASSERT_EQ(stream.size(), block.size() + 2);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), stream.begin()));
        // LZ4's decoder, given the exact size, checks the block's end rules too.
        Bytes decoded(c.input.size() + 1);
        // The capacity passed is the input's size, without the buffer's spare byte, which is there
        // so that an empty input still has a real buffer to point to.
        EXPECT_EQ(
            LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(decoded.data()),
                                static_cast<int>(block.size()), static_cast<int>(c.input.size())),
            static_cast<int>(c.input.size()));
        // Drops the spare byte, since vectors of different sizes never compare equal.
        decoded.resize(c.input.size());
        EXPECT_EQ(decoded, c.input);
        EXPECT_EQ(lz4::tryUnpack(stream).value(), c.input);
        EXPECT_EQ(lz4::tryReadSequences(stream).value().size(), sequences.value().size());
        const UnpackerRun z80 = z80Unpack(stream, c.input.size());
        EXPECT_EQ(z80.bytes, c.input);
        // LDIR's 21 T-states a byte, a few instructions a sequence and a length byte.
        std::size_t lengthBytes = 0;
        // The last sequence has no copy, and taking 4 from its zero would go below the range of a
        // length.
        for (const lz4::Sequence& s : sequences.value())
            lengthBytes += lz4::lengthBytes(s.literals) + (s.copy == 0 ? 0 : lz4::lengthBytes(s.copy - 4));
        // For thirteen equal bytes, two sequences without length bytes, the limit is 21 * 13 + 230
        // * 2 = 733 T-states.
        EXPECT_LE(z80.tstates, 21 * c.input.size() + 230 * sequences.value().size() + 55 * lengthBytes)
            << static_cast<double>(z80.tstates) / static_cast<double>(std::max<std::size_t>(1, c.input.size()))
            << " T-states a byte";
    }
}

TEST(Lz4RoundTrip, TheUnpackerRunsAnywhere) {
    // One input holds a long literal run, an overlapping copy with length bytes, and a repeat of
    // the first 40 bytes from 340 back.
    const Bytes input = concat({randomBytes(40, 17), Bytes(300, 9), randomBytes(40, 17)});
    const Bytes stream = lz4::tryPack(input).value();
    for (const unsigned at : {0x4000u, 0x9001u, 0xFE00u})
        EXPECT_EQ(z80Unpack(stream, input.size(), static_cast<std::uint16_t>(at)).bytes, input);
}

// The least size by a search of every choice at every place: literal or a
// copy of any length from any earlier place, under the block's end rules.
std::size_t exhaustiveSize(const Bytes& input) {
    const std::size_t n = input.size();
    // Keyed by place and by the literals pending before it. The pending count matters because the
    // next literal may need a length byte: 14 literals cost 14 bytes, 15 cost 16.
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> memo;
    auto literals = [](std::size_t r) { return r + lz4::lengthBytes(r); };
    std::function<std::size_t(std::size_t, std::size_t)> best = [&](std::size_t at, std::size_t run) {
        // The closing sequence is a token and its literals, with no offset. Pending literals are
        // paid for only here or when a copy ends their run.
        if (at == n) return 1 + literals(run);
        if (const auto found = memo.find({at, run}); found != memo.end()) return found->second;
        std::size_t least = best(at + 1, run + 1);
        // A copy may not start within the last 12 bytes, and the last 5 stay literals. With 13
        // equal bytes, a copy at 1 can reach length 7, giving 4 + 6 = 10 bytes against 14 for
        // literals alone.
        if (at + 12 <= n)
            for (std::size_t from = 0; from < at; ++from)
                for (std::size_t length = 4; at + length + 5 <= n && input[from + length - 1] == input[at + length - 1];
                     ++length) {
                    // The loop's condition looks only at the newest byte, and the first three are
                    // never tested there, so the whole stretch is compared. The source may run
                    // into the copy itself, as overlapping copies do.
                    if (!std::equal(input.begin() + static_cast<std::ptrdiff_t>(from),
                                    input.begin() + static_cast<std::ptrdiff_t>(from + length),
                                    input.begin() + static_cast<std::ptrdiff_t>(at)))
                        break;
                    // The 3 is the token and the two-byte offset. The copy's length is stored less
                    // 4, and the literal run starts again from 0.
                    least = std::min(least, 3 + literals(run) + lz4::lengthBytes(length - 4) + best(at + length, 0));
                }
        memo[{at, run}] = least;
        return least;
    };
    return best(0, 0);
}

TEST(Lz4Parse, IsAsSmallAsAnExhaustiveSearch) {
    std::vector<Bytes> inputs;
    // The inputs stay under 100 bytes because the search tries every source and length for each
    // place and run, which grows steeply with size.
    for (unsigned seed = 0; seed < 40; ++seed) inputs.push_back(randomBytes(20 + seed * 2, seed, seed % 2 ? 2 : 3));
    // Literal runs about the length field's first step, 15.
    for (const std::size_t run : {13u, 14u, 15u, 16u, 17u})
        inputs.push_back(concat({Bytes(10, 1), randomBytes(run, 20), Bytes(10, 1), randomBytes(run, 21), Bytes(10, 1),
                                 randomBytes(6, 22)}));
    for (const Bytes& input : inputs) {
        const Bytes block = lz4::tryPackBlock(input).value();
        // Only sizes are compared, as different parses can tie for the least.
        EXPECT_EQ(block.size(), exhaustiveSize(input)) << input.size() << " bytes";
    }
}

TEST(Lz4Refusals, TooLargeInputsAndBrokenStreams) {
    // A run of zeros would pack very small, so the limit is on the input's size, not the stream's.
    EXPECT_EQ(lz4::tryPack(Bytes(lz4::MaxInput + 1, 0)).failure().what, Failed::Input);
    // The largest input allowed must pack even when it is noise, which hardly shrinks.
    EXPECT_TRUE(lz4::tryPack(randomBytes(lz4::MaxInput, 29)));
    const Bytes good = lz4::tryPack(concat({randomBytes(20, 30), Bytes(40, 0), randomBytes(20, 31)})).value();
    // In the handmade streams, 0x30 promises three literals but two follow; 0x10 gives one literal
    // and then an offset of 2, one byte before the output; 0xF0 with 255 calls for another length
    // byte.
    const std::vector<std::pair<std::string, Bytes>> broken = {
        {"nothing", {}},
        {"no end mark", Bytes(good.begin(), good.end() - 2)},
        {"half an end mark", Bytes(good.begin(), good.end() - 1)},
        {"bytes after the end mark", concat({good, Bytes{0}})},
        {"literals cut short", {0x30, 1, 2}},
        {"a copy from before the start", {0x10, 7, 2, 0, 0x00, 0, 0}},
        {"a length cut short", {0xF0, 255}},
    };
    for (const auto& [name, stream] : broken) {
        const auto unpacked = lz4::tryUnpack(stream);
        ASSERT_FALSE(unpacked) << name;
        EXPECT_EQ(unpacked.failure().what, Failed::Input) << name;
    }
}

}  // namespace
}  // namespace blokaro::test
