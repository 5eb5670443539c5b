#pragma once
// The name a data file gives its labels, arrays and macros: one identifier
// that C compilers and Z80 assemblers all take.
#include <cstddef>
#include <string>
#include <string_view>

namespace blokaro {

// Longer names are cut: SDCC silently shortens very long symbols, which
// would let two labels meet.
inline constexpr std::size_t MaxDataNameLength = 200;

// A letter or underscore, then letters, digits and underscores (ASCII).
[[nodiscard]] bool isIdentifier(std::string_view text);

// A name that starts with "__" or '_' and a capital: C keeps these for the
// compiler and its library (predefined macros, builtins, header guards).
[[nodiscard]] bool reservedForTheCompiler(std::string_view text);

// A word a C compiler (C99 to C23, GNU C, SDCC) or the assemblers pasmo and
// z80asm would not take as a name: keywords, main, register names,
// mnemonics, directives and operators (these in any case), and the names
// reservedForTheCompiler.
[[nodiscard]] bool isReservedWord(std::string_view text);

// The name an output file gives its data: its base name without the
// extension, every character (a UTF-8 sequence counts as one) that is not a
// letter, digit or underscore replaced by '_'; the leading underscores
// dropped when they make a name C keeps for the compiler; '_' before a
// leading digit; then cut to MaxDataNameLength and, when that is a reserved
// word, '_' after it.
std::string dataNameForOutput(std::string_view outputPath);

}  // namespace blokaro
