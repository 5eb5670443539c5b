#pragma once
// A decoded frame to a chunk picture, with the options of one import.
#include "image/rgba_image.h"
#include "levels/cell_brightness.h"
#include "levels/levels.h"
#include "model/chunk.h"

namespace blokaro {

struct ChunkingOptions {
    Dither dither = Dither::Diffuse;
    bool invert = false;
    Fit fit = Fit::Contain;
};

class PictureToChunk {
public:
    explicit PictureToChunk(const ChunkingOptions& options) : options_(options) {}
    // The same frame always gives the same bytes.
    void convert(const RgbaImage& frame, ChunkImage& chunk);

private:
    ChunkingOptions options_;
    BrightnessMeter meter_;
    CellBrightness cells_{};
};

}  // namespace blokaro
