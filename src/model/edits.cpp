#include "model/edits.h"

namespace blokaro {

void invertChunk(ChunkImage& chunk) {
    for (auto& v : chunk) v = static_cast<std::uint8_t>(v ^ 0xFF);
}

void swapChunkHalves(ChunkImage& chunk) {
    for (auto& v : chunk) v = static_cast<std::uint8_t>((v << 4) | (v >> 4));
}

void invertBitmap(ScreenImage& screen) {
    for (std::size_t i = 0; i < ScreenBitmapSize; ++i) screen[i] = static_cast<std::uint8_t>(screen[i] ^ 0xFF);
}

void swapInkPaper(ScreenImage& screen) {
    for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) {
        const unsigned a = screen[i];
        screen[i] = static_cast<std::uint8_t>((a & 0xC0) | ((a & 0x38) >> 3) | ((a & 0x07) << 3));
    }
}

}  // namespace blokaro
