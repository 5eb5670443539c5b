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

// Draws one 8-pixel-wide column of a character cell, 8 lines a row of the
// preview apart, in the colours of its attribute: line l shows the bitmap
// byte bitmapOfLine(l).
template <typename BitmapOfLine>
inline void drawCell(std::uint8_t* out, std::uint8_t attribute, BitmapOfLine bitmapOfLine) {
    const CellColours& colours = AttributeColours[attribute & 0x7F];  // flash plays no part
    const std::uint64_t paper0 = colours.paper[0], paper1 = colours.paper[1], paper2 = colours.paper[2];
    const std::uint64_t toInk0 = colours.paperToInk[0], toInk1 = colours.paperToInk[1], toInk2 = colours.paperToInk[2];
    // Unrolled, so that the byte each line draws is found without a loop counter.
#pragma GCC unroll 8
    for (int line = 0; line < 8; ++line, out += PreviewImage::RowBytes) {
        const PixelWords& mask = InkMasks[bitmapOfLine(line)];
        // One word at a time: copied from a local array, the words took a
        // needless round trip through the stack.
        const std::uint64_t word0 = paper0 ^ (toInk0 & mask[0]);
        const std::uint64_t word1 = paper1 ^ (toInk1 & mask[1]);
        const std::uint64_t word2 = paper2 ^ (toInk2 & mask[2]);
        std::memcpy(out, &word0, sizeof word0);
        std::memcpy(out + 8, &word1, sizeof word1);
        std::memcpy(out + 16, &word2, sizeof word2);
    }
}

}  // namespace

void renderScreenPreview(const ScreenImage& screen, PictureMode mode, PreviewImage& out) {
    const bool blackWhite = mode == PictureMode::BlackWhite;
    for (int row = 0; row < ScreenHeight / 8; ++row) {
        // The eight lines of a character row lie 256 bytes apart in the bitmap.
        const std::uint8_t* firstLine = screen.data() + lineOffset(8 * row);
        const std::uint8_t* attributes = screen.data() + attributeOffset(row, 0);
        for (std::size_t column = 0; column < 32; ++column)
            drawCell(out.row(8 * row) + 24 * column, blackWhite ? BlackWhiteAttribute : attributes[column],
                     [&](int line) { return firstLine[256 * static_cast<std::size_t>(line) + column]; });
    }
}

void renderChunkPreview(const ChunkImage& chunk, const ScreenImage& screen, ChunkColorMode mode, PreviewImage& out) {
    forEachChunkPreviewCell(chunk, screen, mode,
                            [&out](int row, std::size_t column, std::uint8_t attribute, const auto& bitsOfLine) {
                                drawCell(out.row(8 * row) + 24 * column, attribute, bitsOfLine);
                            });
}

}  // namespace blokaro
