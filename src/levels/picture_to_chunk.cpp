#include "levels/picture_to_chunk.h"

namespace blokaro {

void PictureToChunk::convert(const RgbaImage& frame, ChunkImage& chunk) {
    meter_.measure(frame, options_.fit, cells_);
    applyToneCurve(options_.tone, cells_);
    chooseLevels(cells_, options_.dither, options_.invert, chunk);
}

void BrightnessSurvey::add(const RgbaImage& frame) {
    meter_.measure(frame, fit_, cells_);
    range_.include(cells_);
}

}  // namespace blokaro
