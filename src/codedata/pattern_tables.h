#pragma once
// The 16 dither patterns as the tables drawing code reads, in every export
// kind: NAME_left and NAME_right, 64 bytes each, level-major (level L's four
// pattern lines at 4 L .. 4 L + 3), the line's four pixels in the high
// nibble (for a byte's left cell) or in the low nibble (its right cell); and
// NAME_pairs, 256 x 4 bytes row-major: entry v (a packed byte, left cell in
// the low nibble, as in the .chk file) holds its four screen bytes, pattern
// line 0 first. Texts only; saving is the caller's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace blokaro {

inline constexpr std::size_t PatternNibbleTableSize = 64;
inline constexpr std::size_t PatternPairTableSize = 256 * 4;
inline constexpr std::size_t PatternTablesSize = 2 * PatternNibbleTableSize + PatternPairTableSize;

// NAME_left, NAME_right and NAME_pairs back to back: what a .bin holds.
std::array<std::uint8_t, PatternTablesSize> patternTables();

// The three labels with their bytes as db lines of 16, and their sizes as equ.
std::string patternAssemblerSource(const std::string& name);

// The three arrays, with their sizes as macros; the guard only when withIncludeGuard.
std::string patternCSource(const std::string& name, bool withIncludeGuard);

}  // namespace blokaro
