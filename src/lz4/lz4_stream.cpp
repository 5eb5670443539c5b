/*
 * Parses a packed stream into sequences and expands it in two passes. tryReadSequences walks the
 * bytes through Reader, checks every bound and offset, and keeps only lengths and offsets.
 * tryUnpack runs it first, so its own loop can index the stream unchecked, finding each literal
 * run by adding up field sizes from lengthBytes.
 */
#include "lz4/lz4_stream.h"

#include <optional>
#include <string>

namespace blokaro::lz4 {

namespace {

Failure inputFailure(const std::string& detail) { return Failure{Failed::Input, 0, "LZ4 stream " + detail}; }

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::optional<std::uint8_t> next() {
        if (at_ == bytes_.size()) return std::nullopt;
        return bytes_[at_++];
    }
    // A length field's value: its nibble, then more bytes while they are 255.
    std::optional<std::size_t> length(std::size_t nibble) {
        // A nibble of 15 takes at least one further byte, even one that adds 0: 15, 255, 10 gives
        // 280, and 270 is 15, 255, 0.
        std::size_t value = nibble;
        if (nibble < 15) return value;
        for (;;) {
            const auto more = next();
            if (!more) return std::nullopt;
            value += *more;
            if (*more != 255) return value;
        }
    }
    bool skip(std::size_t count) {
        // Compares with what is left, as at_ + count could wrap for a huge count; at_ never passes
        // the end.
        if (bytes_.size() - at_ < count) return false;
        at_ += count;
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::size_t lengthBytes(std::size_t nibbleValue) { return nibbleValue < 15 ? 0 : 1 + (nibbleValue - 15) / 255; }

Result<std::vector<Sequence>> tryReadSequences(std::span<const std::uint8_t> stream) {
    std::vector<Sequence> sequences;
    Reader reader(stream);
    std::size_t written = 0;
    for (;;) {
        const auto token = reader.next();
        if (!token) return inputFailure("ends before its end mark");
        Sequence sequence;
        const auto literals = reader.length(*token >> 4);
        if (!literals || !reader.skip(*literals)) return inputFailure("ends in its literals");
        sequence.literals = *literals;
        const auto low = reader.next();
        const auto high = reader.next();
        if (!low || !high) return inputFailure("ends before its end mark");
        sequence.offset = *low | static_cast<std::size_t>(*high) << 8;
        // The token's low nibble is ignored here: a zero offset ends the stream before a copy
        // length is read.
        if (sequence.offset == 0) {
            if (!reader.atEnd()) return inputFailure("goes on after its end mark");
            sequences.push_back(sequence);
            return sequences;
        }
        const auto copy = reader.length(*token & 15);
        if (!copy) return inputFailure("ends in a copy's length");
        sequence.copy = *copy + MinCopy;
        written += sequence.literals;
        // Tested once this sequence's literals are counted, since the copy may start in them, but
        // before its own bytes are.
        if (sequence.offset > written) return inputFailure("copies from before its start");
        written += sequence.copy;
        sequences.push_back(sequence);
    }
}

Result<std::vector<std::uint8_t>> tryUnpack(std::span<const std::uint8_t> stream) {
    // The literals are found again in the stream by the lengths' sizes.
    BLOKARO_TRY_VALUE(sequences, tryReadSequences(stream));
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    for (const Sequence& s : sequences) {
        at += 1 + lengthBytes(s.literals);
        out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(at + s.literals));
        at += s.literals + 2;
        // Must precede the next line: the last sequence's copy is 0, so s.copy - MinCopy would
        // wrap.
        if (s.offset == 0) break;
        at += lengthBytes(s.copy - MinCopy);
        // Byte by byte, as a copy may overlap its own output: offset 1 with copy 5 repeats the
        // last byte five times.
        for (std::size_t i = 0; i < s.copy; ++i) out.push_back(out[out.size() - s.offset]);
    }
    return out;
}

}  // namespace blokaro::lz4
