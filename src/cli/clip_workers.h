#pragma once
// The converters of a clip's frames side by side: each worker its own
// converter and sink, each result handed on in the clip's order.
#include <functional>
#include <memory>
#include <vector>

#include "colour/colour_error.h"
#include "colour/screen_converter.h"
#include "levels/picture_to_chunk.h"
#include "video/clip_reader.h"

namespace blokaro::cli {

// Workers for a machine's cores, a few: the helper's decoder has threads of
// its own.
std::size_t clipWorkerCount();

class ChunkWorkers final : public video::ClipWorkers {
public:
    using Consumer = std::function<Result<void>(const ChunkImage& chunk)>;
    ChunkWorkers(const ChunkingOptions& options, std::size_t count, Consumer consumer);

    std::size_t count() const override { return workers_.size(); }
    PictureSink& sink(std::size_t worker) override { return workers_[worker]->sink; }
    Result<void> take(std::size_t worker, const video::ClipTiming&) override {
        return consumer_(workers_[worker]->chunk);
    }

private:
    struct Worker {
        explicit Worker(const ChunkingOptions& options);
        PictureToChunk converter;
        ChunkImage chunk{};
        ChunkingSink sink;
    };
    std::vector<std::unique_ptr<Worker>> workers_;
    Consumer consumer_;
};

// With report, each screen's colour error is measured by its worker too.
class ScreenWorkers final : public video::ClipWorkers {
public:
    using Consumer = std::function<Result<void>(const ScreenImage& screen, const ColourError& error)>;
    ScreenWorkers(const ScreenOptions& options, bool report, std::size_t count, Consumer consumer);

    std::size_t count() const override { return workers_.size(); }
    PictureSink& sink(std::size_t worker) override { return workers_[worker]->sink; }
    Result<void> take(std::size_t worker, const video::ClipTiming&) override {
        return consumer_(workers_[worker]->screen, workers_[worker]->error);
    }

private:
    struct Worker {
        Worker(const ScreenOptions& options, bool report);
        PictureToScreen converter;
        ScreenImage screen{};
        ColourError error;
        ScreenSink sink;
    };
    std::vector<std::unique_ptr<Worker>> workers_;
    Consumer consumer_;
};

}  // namespace blokaro::cli
