#pragma once
// The player's fast packed form: an LZ4 block (the block format of LZ4's
// own documentation, which its decoders read) followed by an end mark of
// two zero bytes, where the Z80 unpacker would read the next copy's offset.
// A sequence is a token (literals in its high four bits, the copy's length
// less 4 in its low four, 15 meaning more bytes follow), the literals, then
// the copy's offset (two bytes, low first, 1 to 65535) and its length's
// further bytes; the last sequence has literals only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "result/result.h"

namespace blokaro::lz4 {

inline constexpr std::size_t MinCopy = 4;
inline constexpr std::size_t MaxOffset = 65535;
inline constexpr std::size_t EndMarkBytes = 2;

struct Sequence {
    std::size_t literals = 0;
    std::size_t offset = 0;  // 0 in the last sequence: no copy
    std::size_t copy = 0;    // bytes copied, MinCopy at least (0 in the last)
};

// The bytes a length field takes beyond its nibble: none below 15, then one
// for each 255 more and the last.
std::size_t lengthBytes(std::size_t nibbleValue);

// The sequences of a stream with its end mark, or Failed::Input where it
// ends early, names a copy before its output's start or carries bytes after
// its end mark.
Result<std::vector<Sequence>> tryReadSequences(std::span<const std::uint8_t> stream);
// The bytes a stream with its end mark holds, or the same failures.
Result<std::vector<std::uint8_t>> tryUnpack(std::span<const std::uint8_t> stream);

}  // namespace blokaro::lz4
