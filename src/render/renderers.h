#pragma once
// The two previews as pure functions of the pictures and their mode.
#include "model/chunk.h"
#include "model/screen.h"
#include "render/preview_image.h"

namespace blokaro {

enum class PictureMode { Color, BlackWhite };
enum class ChunkColorMode { Monochrome, FromAttributes };

// Rewrites all pixels. BlackWhite treats every attribute as 7: grey ink, black paper.
void renderScreenPreview(const ScreenImage& screen, PictureMode mode, PreviewImage& out);

// Rewrites all pixels with each chunk byte's 8 x 4 dither block, white on
// black or in the colours of the screen's attribute over it.
void renderChunkPreview(const ChunkImage& chunk, const ScreenImage& screen, ChunkColorMode mode, PreviewImage& out);

// The chunk preview character cell by character cell, for renderChunkPreview
// and for whatever draws it in other pixels (the import's GIF frames, in
// colour indices): draw(row, column, attribute, bitsOfLine) for each of the
// 24 x 32 cells, where bitsOfLine(line) is the bitmap byte of its line 0 to 7
// and attribute the one whose ink and paper colour it.
template <typename DrawCell>
inline void forEachChunkPreviewCell(const ChunkImage& chunk, const ScreenImage& screen, ChunkColorMode mode,
                                    DrawCell draw) {
    const bool fromAttributes = mode == ChunkColorMode::FromAttributes;
    // A character cell holds two chunk rows: its top four lines draw the upper
    // one's byte, the bottom four the lower one's, each line through its patterns.
    for (int row = 0; row < ScreenHeight / 8; ++row) {
        const std::uint8_t* upper = chunk.data() + static_cast<std::size_t>(64 * row);
        const std::uint8_t* attributes = screen.data() + attributeOffset(row, 0);
        for (std::size_t column = 0; column < 32; ++column) {
            const std::uint8_t top = upper[column], bottom = upper[column + 32];
            draw(row, column, fromAttributes ? attributes[column] : DefaultAttribute, [&](int line) {
                return PatternRowTable[static_cast<std::size_t>(line & 3)][line < 4 ? top : bottom];
            });
        }
    }
}

}  // namespace blokaro
