/*
 * Measures decoded pictures into cells_, then either turns those cells into a chunk picture or
 * widens a brightness range with them. Pictures arriving by rows need start, the rows, then
 * finish, while convert, add and takeFrame do it all in one call. The chunk sink uses its
 * converter's own meter and cells, so convert must not run on that converter between a picture's
 * start and finish.
 */
#include "levels/picture_to_chunk.h"

namespace blokaro {

void PictureToChunk::convert(const RgbaImage& frame, ChunkImage& chunk) {
    meter_.measure(frame, options_.fit, cells_);
    chooseLevelsOfCells(chunk);
}

// The tone curve rewrites cells_ in place, so a second call without a new measurement would apply
// it twice.
void PictureToChunk::chooseLevelsOfCells(ChunkImage& chunk) {
    applyToneCurve(options_.tone, cells_);
    chooseLevels(cells_, options_.dither, options_.invert, chunk);
}

Result<void> ChunkingSink::startPicture(int width, int height, RowOrder order) {
    converter_.meter_.start(width, height, converter_.options_.fit, order);
    return {};
}

void ChunkingSink::takeRow(const std::uint8_t* rgba) { converter_.meter_.addRow(rgba); }

Result<void> ChunkingSink::finishPicture() {
    converter_.meter_.finish(converter_.cells_);
    converter_.chooseLevelsOfCells(chunk_);
    // The consumer sees chunk_ itself, which the next picture overwrites, so it must copy what it
    // keeps.
    return consumer_(chunk_);
}

Result<void> ChunkingSink::takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) {
    converter_.meter_.measureChanged(canvas, changed, converter_.options_.fit, converter_.cells_);
    converter_.chooseLevelsOfCells(chunk_);
    return consumer_(chunk_);
}

void BrightnessSurvey::add(const RgbaImage& frame) {
    meter_.measure(frame, fit_, cells_);
    range_.include(cells_);
}

Result<void> BrightnessSurvey::startPicture(int width, int height, RowOrder order) {
    meter_.start(width, height, fit_, order);
    return {};
}

void BrightnessSurvey::takeRow(const std::uint8_t* rgba) { meter_.addRow(rgba); }

Result<void> BrightnessSurvey::finishPicture() {
    meter_.finish(cells_);
    range_.include(cells_);
    return {};
}

Result<void> BrightnessSurvey::takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) {
    meter_.measureChanged(canvas, changed, fit_, cells_);
    range_.include(cells_);
    return {};
}

}  // namespace blokaro
