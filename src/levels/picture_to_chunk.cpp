#include "levels/picture_to_chunk.h"

namespace blokaro {

void PictureToChunk::convert(const RgbaImage& frame, ChunkImage& chunk) {
    meter_.measure(frame, options_.fit, cells_);
    chooseLevelsOfCells(chunk);
}

void PictureToChunk::chooseLevelsOfCells(ChunkImage& chunk) {
    chooseLevels(cells_, options_.dither, options_.invert, chunk);
}

bool ChunkingSink::startPicture(int width, int height, RowOrder order) {
    converter_.meter_.start(width, height, converter_.options_.fit, order);
    return true;
}

void ChunkingSink::takeRow(const std::uint8_t* rgba) { converter_.meter_.addRow(rgba); }

bool ChunkingSink::finishPicture() {
    converter_.meter_.finish(converter_.cells_);
    converter_.chooseLevelsOfCells(chunk_);
    return consumer_(chunk_);
}

bool ChunkingSink::takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) {
    converter_.meter_.measureChanged(canvas, changed, converter_.options_.fit, converter_.cells_);
    converter_.chooseLevelsOfCells(chunk_);
    return consumer_(chunk_);
}

}  // namespace blokaro
