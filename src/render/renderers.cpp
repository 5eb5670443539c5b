#include "render/renderers.h"

namespace blokaro {

namespace {

void drawByte(PreviewImage& out, int x, int y, std::uint8_t bits, Rgb ink, Rgb paper) {
    for (int p = 0; p < 8; ++p) out.set(x + p, y, (bits & (0x80 >> p)) ? ink : paper);
}

}  // namespace

void renderScreenPreview(const ScreenImage& screen, PictureMode mode, PreviewImage& out) {
    for (int t = 0; t < 3; ++t)
        for (int l = 0; l < 8; ++l)
            for (int c = 0; c < 256; ++c) {
                const std::uint8_t a = mode == PictureMode::BlackWhite
                                           ? std::uint8_t{7}
                                           : screen[ScreenBitmapSize + static_cast<std::size_t>(256 * t + c)];
                const int r = c / 32;
                const int k = c % 32;
                const int y = 64 * t + 8 * r + l;
                const std::uint8_t d = screen[lineOffset(y) + static_cast<std::size_t>(k)];
                drawByte(out, 8 * k, y, d, inkColor(a), paperColor(a));
            }
}

void renderChunkPreview(const ChunkImage& chunk, const ScreenImage& screen, ChunkColorMode mode, PreviewImage& out) {
    for (int i = 0; i < ChunkRows; ++i)
        for (int j = 0; j < ChunkByteColumns; ++j) {
            const std::uint8_t v = chunk[static_cast<std::size_t>(32 * i + j)];
            Rgb ink{255, 255, 255};
            Rgb paper{0, 0, 0};
            if (mode == ChunkColorMode::FromAttributes) {
                const std::uint8_t a = screen[attributeOffset(i / 2, j)];
                ink = inkColor(a);
                paper = paperColor(a);
            }
            for (int k = 0; k < 4; ++k)
                drawByte(out, 8 * j, 4 * i + k, PatternRowTable[static_cast<std::size_t>(k)][v], ink, paper);
        }
}

}  // namespace blokaro
