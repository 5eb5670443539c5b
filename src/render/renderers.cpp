#include "render/renderers.h"

#include <array>
#include <bit>
#include <cstring>

#include "render/palette.h"

namespace blokaro {

namespace {

// The 24 bytes (8 pixels x red, green, blue) that one bitmap byte becomes,
// handled as three 64-bit words. Every operation below is bytewise, so the
// words mean the same bytes on any byte order.
using PixelWords = std::array<std::uint64_t, 3>;
using PixelBytes = std::array<std::uint8_t, 24>;

// For each bitmap byte: 0xFF in the three channels of every ink pixel.
constexpr std::array<PixelWords, 256> InkMasks = [] {
    std::array<PixelWords, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        PixelBytes bytes{};
        for (int p = 0; p < 8; ++p)
            if (bits & (0x80 >> p))
                for (int channel = 0; channel < 3; ++channel) bytes[static_cast<std::size_t>(3 * p + channel)] = 0xFF;
        masks[static_cast<std::size_t>(bits)] = std::bit_cast<PixelWords>(bytes);
    }
    return masks;
}();

// For each attribute without its flash bit: eight pixels of paper, and the
// bits that turn paper into ink.
struct CellColours {
    PixelWords paper;
    PixelWords paperToInk;
};

constexpr PixelWords eightPixelsOf(Rgb colour) {
    PixelBytes bytes{};
    for (std::size_t p = 0; p < 8; ++p) {
        bytes[3 * p] = colour.r;
        bytes[3 * p + 1] = colour.g;
        bytes[3 * p + 2] = colour.b;
    }
    return std::bit_cast<PixelWords>(bytes);
}

constexpr std::array<CellColours, 128> AttributeColours = [] {
    std::array<CellColours, 128> table{};
    for (int a = 0; a < 128; ++a) {
        const auto attribute = static_cast<std::uint8_t>(a);
        const PixelWords ink = eightPixelsOf(inkColor(attribute));
        const PixelWords paper = eightPixelsOf(paperColor(attribute));
        CellColours& cell = table[static_cast<std::size_t>(a)];
        cell.paper = paper;
        for (std::size_t i = 0; i < 3; ++i) cell.paperToInk[i] = ink[i] ^ paper[i];
    }
    return table;
}();

// Attribute 7 (white ink, black paper, bright clear) for "Picture black-white";
// DefaultAttribute (bright white on black) for the monochrome chunk preview.
constexpr std::uint8_t BlackWhiteAttribute = 7;

// Draws the bitmap bytes of one 8-pixel-wide column of a cell, a line apart in
// the picture, in the colours of its attribute.
inline void drawColumn(std::uint8_t* out, const std::uint8_t* const* lines, int lineCount, std::size_t column,
                       std::uint8_t attribute, const PatternRow* patterns = nullptr) {
    const CellColours& colours = AttributeColours[attribute & 0x7F];  // flash plays no part
    const std::uint64_t paper0 = colours.paper[0], paper1 = colours.paper[1], paper2 = colours.paper[2];
    const std::uint64_t toInk0 = colours.paperToInk[0], toInk1 = colours.paperToInk[1], toInk2 = colours.paperToInk[2];
    for (int line = 0; line < lineCount; ++line, out += PreviewImage::RowBytes) {
        const std::uint8_t source = lines[line][column];
        const PixelWords& mask = InkMasks[patterns != nullptr ? patterns[line][source] : source];
        const std::uint64_t words[3] = {paper0 ^ (toInk0 & mask[0]), paper1 ^ (toInk1 & mask[1]),
                                        paper2 ^ (toInk2 & mask[2])};
        std::memcpy(out, words, sizeof words);
    }
}

}  // namespace

void renderScreenPreview(const ScreenImage& screen, PictureMode mode, PreviewImage& out) {
    const bool blackWhite = mode == PictureMode::BlackWhite;
    for (int row = 0; row < ScreenHeight / 8; ++row) {
        const std::uint8_t* lines[8];
        for (int l = 0; l < 8; ++l) lines[l] = screen.data() + lineOffset(8 * row + l);
        const std::uint8_t* attributes = screen.data() + attributeOffset(row, 0);
        for (std::size_t column = 0; column < 32; ++column)
            drawColumn(out.row(8 * row) + 24 * column, lines, 8, column,
                       blackWhite ? BlackWhiteAttribute : attributes[column]);
    }
}

void renderChunkPreview(const ChunkImage& chunk, const ScreenImage& screen, ChunkColorMode mode, PreviewImage& out) {
    const bool fromAttributes = mode == ChunkColorMode::FromAttributes;
    for (int i = 0; i < ChunkRows; ++i) {
        // The chunk row's byte for each of its four pixel lines, drawn through that line's patterns.
        const std::uint8_t* levels = chunk.data() + static_cast<std::size_t>(32 * i);
        const std::uint8_t* const lines[4] = {levels, levels, levels, levels};
        const std::uint8_t* attributes = screen.data() + attributeOffset(i / 2, 0);
        for (std::size_t column = 0; column < 32; ++column)
            drawColumn(out.row(4 * i) + 24 * column, lines, 4, column,
                       fromAttributes ? attributes[column] : DefaultAttribute, PatternRowTable.data());
    }
}

}  // namespace blokaro
