#pragma once
// The code space of GIF's LZW coding, the same for the hashed and the direct coder.
#include <cstddef>
#include <cstdint>

namespace blokaro {

inline constexpr int MaxLzwCodeWidth = 12;  // past it the table starts again after a clear code
inline constexpr std::size_t LzwCodeCount = std::size_t{1} << MaxLzwCodeWidth;

// Empty slot, no prefix yet, string not in the table, or table full.
inline constexpr std::uint16_t NoCode = 0xFFFF;

// The largest code that width bits hold; assigning a larger one widens the codes.
constexpr unsigned largestCodeOfWidth(int width) { return (1u << width) - 1u; }

}  // namespace blokaro
