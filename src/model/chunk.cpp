/*
 * Expands packed chunk levels into Spectrum pixels by table lookup. The full-screen form draws the
 * bitmap first, then copies or fills the attribute area behind it.
 */
#include "model/chunk.h"

#include <algorithm>

namespace blokaro {

void chunkToScreenBitmap(const ChunkImage& chunk, std::uint8_t* bitmap) {
    for (int cy = 0; cy < ChunkRows; ++cy)
        for (int k = 0; k < 4; ++k) {
            std::uint8_t* line = bitmap + lineOffset(4 * cy + k);
            for (int cx = 0; cx < ChunkByteColumns; ++cx)
                line[cx] = PatternRowTable[static_cast<std::size_t>(k)][chunk[static_cast<std::size_t>(32 * cy + cx)]];
        }
}

void chunkToScreenImage(const ChunkImage& chunk, const ScreenImage& screen, bool takeColours, ScreenImage& out) {
    chunkToScreenBitmap(chunk, out.data());
    const auto attributes = out.begin() + ScreenBitmapSize;
    if (takeColours)
        std::copy(screen.begin() + ScreenBitmapSize, screen.end(), attributes);
    else
        std::fill(attributes, out.end(), DefaultAttribute);
}

}  // namespace blokaro
