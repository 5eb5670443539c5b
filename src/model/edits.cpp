/*
 * Changes chunk pictures and screens in place, the screen edits splitting their work at
 * ScreenBitmapSize between pixels and attributes.
 */
#include "model/edits.h"

namespace blokaro {

void invertChunk(ChunkImage& chunk) {
    for (auto& v : chunk) v = static_cast<std::uint8_t>(v ^ 0xFF);
}

void swapChunkHalves(ChunkImage& chunk) {
    // The cast drops the bits shifted past the byte: 0x3A becomes 0xA3.
    for (auto& v : chunk) v = static_cast<std::uint8_t>((v << 4) | (v >> 4));
}

void invertBitmap(ScreenImage& screen) {
    for (std::size_t i = 0; i < ScreenBitmapSize; ++i) screen[i] = static_cast<std::uint8_t>(screen[i] ^ 0xFF);
}

void swapInkPaper(ScreenImage& screen) {
    for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) screen[i] = inkPaperSwapped(screen[i]);
}

void invertDataAndAttributes(ScreenImage& screen) {
    invertBitmap(screen);
    swapInkPaper(screen);
}

void optimizeScreen(ScreenImage& screen) {
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column) {
            std::uint8_t& a = screen[attributeOffset(row, column)];
            const int ink = inkOf(a);
            const int paper = paperOf(a);
            // Ink is already the brighter colour, so the cell stays as it is.
            if (paper < ink) continue;
            for (int line = 0; line < 8; ++line) {
                std::uint8_t& b = screen[lineOffset(8 * row + line) + static_cast<std::size_t>(column)];
                // With paper 7 and ink 0, attribute 56 becomes 7 and pixels 0x0F become 0xF0: the
                // same picture.
                b = paper == ink ? std::uint8_t{0} : static_cast<std::uint8_t>(b ^ 0xFF);
            }
            if (paper > ink) a = inkPaperSwapped(a);
        }
}

}  // namespace blokaro
