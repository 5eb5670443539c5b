/*
 * Builds the dither patterns as one block of bytes and renders that block as assembler or C text.
 * Both text writers call patternTables() for the bytes and then walk the same list of slices, so
 * names, sizes and order agree between the two outputs. Nothing is kept between calls; each call
 * returns its own array or string.
 */
#include "codedata/pattern_tables.h"

#include <span>

#include "codedata/data_writers.h"
#include "codedata/hex_lines.h"
#include "model/chunk.h"

namespace blokaro {

namespace {

// A slice of the block from patternTables(). A rowLength of 0 makes the C writer emit a flat
// array; any other value selects its [256][4] form, whose dimensions are written out there and not
// taken from this field.
struct Table {
    const char* suffix;
    std::size_t offset, size, rowLength;
};

// The offsets must follow the order in which patternTables() lays out its bytes: 0, 64 and 128,
// ending at 1152.
constexpr Table Tables[] = {{"_left", 0, PatternNibbleTableSize, 0},
                            {"_right", PatternNibbleTableSize, PatternNibbleTableSize, 0},
                            {"_pairs", 2 * PatternNibbleTableSize, PatternPairTableSize, 4}};

constexpr const char* Comment =
    "16 dither patterns: _left and _right, 64 bytes each, level L's pattern lines 0-3 at 4L..4L+3,\n"
    "the four pixels in the high nibble (_left) or the low nibble (_right); _pairs, 256 x 4 bytes:\n"
    "entry v (a packed byte, left cell in the low nibble) holds its screen bytes for lines 0-3";

std::string commented(const char* open, const char* close) {
    std::string out;
    std::string_view text = Comment;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out += open;
        out += text.substr(0, end);
        out += close;
        out += '\n';
        // The last line has no newline after it, so npos must end the loop here; npos + 1 would
        // wrap to 0 and repeat the text for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return out;
}

}  // namespace

std::array<std::uint8_t, PatternTablesSize> patternTables() {
    std::array<std::uint8_t, PatternTablesSize> bytes{};
    for (std::size_t level = 0; level < 16; ++level)
        for (std::size_t line = 0; line < 4; ++line) {
            bytes[4 * level + line] = static_cast<std::uint8_t>(DensityPatterns[line][level] << 4);
            bytes[PatternNibbleTableSize + 4 * level + line] = DensityPatterns[line][level];
        }
    for (std::size_t v = 0; v < 256; ++v)
        for (std::size_t line = 0; line < 4; ++line)
            bytes[2 * PatternNibbleTableSize + 4 * v + line] = PatternRowTable[line][v];
    return bytes;
}

std::string patternAssemblerSource(const std::string& name) {
    const auto bytes = patternTables();
    std::string out = commented("; ", "");
    for (const Table& table : Tables) out += name + table.suffix + "_SIZE: equ " + std::to_string(table.size) + "\n";
    for (const Table& table : Tables) {
        out += name + table.suffix + ":\n";
        appendHexLines(out, std::span(bytes).subspan(table.offset, table.size), "    db ", "$", ",", "\n", "\n");
    }
    return out;
}

std::string patternCSource(const std::string& name, bool withIncludeGuard) {
    const auto bytes = patternTables();
    std::string out = commented("/* ", " */");
    const std::string guard = cIncludeGuard(name);
    if (withIncludeGuard) out += "#ifndef " + guard + "\n#define " + guard + "\n";
    out += "\n";
    // The macros come before the arrays because the flat arrays use them as their bounds. For
    // _pairs the value is the 1024 bytes in all, not the 256 rows.
    for (const Table& table : Tables) {
        std::string macro = name + table.suffix + "_SIZE";
        out += "#define " + macro + " " + std::to_string(table.size) + "\n";
    }
    for (const Table& table : Tables) {
        const auto data = std::span(bytes).subspan(table.offset, table.size);
        if (table.rowLength == 0) {
            out += "\nconst unsigned char " + name + table.suffix + "[" + name + table.suffix + "_SIZE] = {\n";
            appendHexLines(out, data, "    ", "0x", ", ", ",\n", "\n");
        } else {
            out += "\nconst unsigned char " + name + table.suffix + "[256][4] = {\n";
            for (std::size_t v = 0; v < 256; ++v) {
                out += "    {";
                // Four bytes fit within one 16-byte line, so the empty prefix and line ends leave
                // just the values between the braces.
                appendHexLines(out, data.subspan(4 * v, 4), "", "0x", ", ", "", "");
                out += v + 1 == 256 ? "}\n" : "},\n";
            }
        }
        out += "};\n";
    }
    if (withIncludeGuard) out += "\n#endif\n";
    return out;
}

}  // namespace blokaro
