#include "levels/picture_to_chunk.h"

namespace blokaro {

void PictureToChunk::convert(const RgbaImage& frame, ChunkImage& chunk) {
    meter_.measure(frame, options_.fit, cells_);
    chooseLevels(cells_, options_.dither, options_.invert, chunk);
}

}  // namespace blokaro
