#include "codedata/data_names.h"

#include <algorithm>
#include <iterator>

#include "file_system/path_parts.h"
#include "file_system/picture_file_rules.h"

namespace blokaro {

namespace {

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isNameCharacter(unsigned char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; }

// Case matters in C. Names that start with "__" or '_' and a capital are
// the compilers' own (predefined macros, builtins, extensions) and are
// refused as a whole (reservedForTheCompiler).
constexpr std::string_view CWords[] = {
    // C99 to C23
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern", "float",
    "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed", "sizeof",
    "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "alignas", "alignof",
    "bool", "constexpr", "false", "nullptr", "static_assert", "thread_local", "true", "typeof", "typeof_unqual",
    // GNU C
    "asm",
    // gcc -Wall warns about an array called main
    "main"};

// Lower case; pasmo refuses these as labels in any case (z80asm takes them
// after a colon, so pasmo's list is the one to follow).
constexpr std::string_view AssemblerWords[] = {
    // mnemonics
    "adc", "add", "and", "bit", "call", "ccf", "cp", "cpd", "cpdr", "cpi", "cpir", "cpl", "daa", "dec", "di", "djnz",
    "ei", "ex", "exx", "halt", "im", "in", "inc", "ind", "indr", "ini", "inir", "jp", "jr", "ld", "ldd", "lddr", "ldi",
    "ldir", "neg", "nop", "or", "otdr", "otir", "out", "outd", "outi", "pop", "push", "res", "ret", "reti", "retn",
    "rl", "rla", "rlc", "rlca", "rld", "rr", "rra", "rrc", "rrca", "rrd", "rst", "sbc", "scf", "set", "sla", "sra",
    "srl", "sub", "xor", "sll",
    // registers and conditions
    "a", "b", "c", "d", "e", "h", "l", "i", "r", "af", "bc", "de", "hl", "ix", "iy", "sp", "ixh", "ixl", "iyh", "iyl",
    "nz", "z", "nc", "po", "pe", "p", "m",
    // directives and operators
    "org", "equ", "defl", "db", "defb", "defm", "dw", "defw", "ds", "defs", "end", "include", "incbin", "if", "else",
    "endif", "irp", "rept", "endm", "macro", "exitm", "local", "proc", "endp", "public", "not", "mod", "shl", "shr",
    "eq", "ne", "lt", "le", "gt", "ge", "high", "low", "nul", "defined"};

// Bytes in the UTF-8 sequence that starts with lead; 1 for a stray byte.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return length;
}

// The last path element without what follows its last dot (a leading dot
// starts the name, as extensionOf takes it).
std::string baseNameWithoutExtension(std::string_view path) {
    std::string base = splitAtLastSlash(std::string(path)).name;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base;
}

}  // namespace

bool reservedForTheCompiler(std::string_view text) {
    return text.size() >= 2 && text[0] == '_' && (text[1] == '_' || (text[1] >= 'A' && text[1] <= 'Z'));
}

bool isIdentifier(std::string_view text) {
    if (text.empty() || isAsciiDigit(static_cast<unsigned char>(text.front()))) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return isNameCharacter(static_cast<unsigned char>(c)); });
}

bool isReservedWord(std::string_view text) {
    if (reservedForTheCompiler(text)) return true;
    if (std::find(std::begin(CWords), std::end(CWords), text) != std::end(CWords)) return true;
    const std::string lower = lowerCase(std::string(text));
    return std::find(std::begin(AssemblerWords), std::end(AssemblerWords), lower) != std::end(AssemblerWords);
}

std::string dataNameForOutput(std::string_view outputPath) {
    const std::string base = baseNameWithoutExtension(outputPath);
    std::string name;
    for (std::size_t i = 0; i < base.size();) {
        const auto c = static_cast<unsigned char>(base[i]);
        if (isNameCharacter(c)) {
            name += static_cast<char>(c);
            ++i;
        } else {
            name += '_';
            i += sequenceLength(base, i);
        }
    }
    // A name the compiler keeps for itself loses its leading underscores.
    if (reservedForTheCompiler(name)) name.erase(0, name.find_first_not_of('_'));
    if (name.empty()) name = "data";
    if (isAsciiDigit(static_cast<unsigned char>(name.front()))) name.insert(name.begin(), '_');
    if (name.size() > MaxDataNameLength) name.resize(MaxDataNameLength);
    while (isReservedWord(name)) name += '_';
    return name;
}

}  // namespace blokaro
