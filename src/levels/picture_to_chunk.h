#pragma once
// A decoded frame to a chunk picture, with the options of one import.
#include "image/rgba_image.h"
#include "levels/cell_brightness.h"
#include "levels/levels.h"
#include "levels/tone_curve.h"
#include "model/chunk.h"

namespace blokaro {

struct ChunkingOptions {
    Dither dither = Dither::Diffuse;
    bool invert = false;
    Fit fit = Fit::Contain;
    ToneCurve tone{};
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

// The darkest and brightest cell of frames measured with one fit, for a
// stretch over all frames of an import.
class BrightnessSurvey {
public:
    explicit BrightnessSurvey(Fit fit) : fit_(fit) {}
    void add(const RgbaImage& frame);
    const BrightnessRange& range() const { return range_; }

private:
    Fit fit_;
    BrightnessMeter meter_;
    CellBrightness cells_{};
    BrightnessRange range_;
};

}  // namespace blokaro
