#pragma once
// A decoded frame to a chunk picture, with the options of one import.
#include <functional>

#include "image/picture_sink.h"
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
    friend class ChunkingSink;
    // The levels of the cells measured last.
    void chooseLevelsOfCells(ChunkImage& chunk);

    ChunkingOptions options_;
    BrightnessMeter meter_;
    CellBrightness cells_{};
};

// A decoder's sink that makes every picture or frame into a chunk picture as
// its rows arrive, the same bytes as convert gives for the whole frame, and
// hands it to the consumer, whose failure stops the decoding.
class ChunkingSink final : public PictureSink {
public:
    using ChunkConsumer = std::function<Result<void>(const ChunkImage& chunk)>;
    ChunkingSink(PictureToChunk& converter, ChunkConsumer consumer)
        : converter_(converter), consumer_(std::move(consumer)) {}

    Result<void> startPicture(int width, int height, RowOrder order) override;
    void takeRow(const std::uint8_t* rgba) override;
    Result<void> finishPicture() override;
    Result<void> takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) override;

private:
    PictureToChunk& converter_;
    ChunkConsumer consumer_;
    ChunkImage chunk_{};
};

// The darkest and brightest cell of frames measured with one fit, for a
// stretch over all frames of an import.
// Also a decoder's sink, measuring every picture and frame as its rows arrive.
class BrightnessSurvey final : public PictureSink {
public:
    explicit BrightnessSurvey(Fit fit) : fit_(fit) {}
    void add(const RgbaImage& frame);
    const BrightnessRange& range() const { return range_; }

    Result<void> startPicture(int width, int height, RowOrder order) override;
    void takeRow(const std::uint8_t* rgba) override;
    Result<void> finishPicture() override;
    Result<void> takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) override;

private:
    Fit fit_;
    BrightnessMeter meter_;
    CellBrightness cells_{};
    BrightnessRange range_;
};

}  // namespace blokaro
