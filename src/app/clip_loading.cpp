#include "app/clip_loading.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>

#include "colour/screen_converter.h"
#include "video/clip_reader.h"

namespace blokaro {

namespace {

// A few converters side by side, each with its own state: the helper's
// decoder has threads of its own, and the window must stay quick.
std::size_t converterCount() { return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4); }

class ScreenConverters final : public video::ClipWorkers {
public:
    using Taker = std::function<Result<void>(const ScreenImage& screen)>;
    ScreenConverters(std::size_t count, Taker taker) : taker_(std::move(taker)) {
        for (std::size_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
    }
    std::size_t count() const override { return workers_.size(); }
    PictureSink& sink(std::size_t worker) override { return workers_[worker]->sink; }
    Result<void> take(std::size_t worker, const video::ClipTiming&) override {
        return taker_(workers_[worker]->screen);
    }

private:
    struct Worker {
        Worker()
            : converter(ScreenOptions{}), sink(converter, [this](const ScreenImage& made) -> Result<void> {
                  screen = made;
                  return {};
              }) {}
        PictureToScreen converter;
        ScreenImage screen{};
        ScreenSink sink;
    };
    std::vector<std::unique_ptr<Worker>> workers_;
    Taker taker_;
};

void convertClip(Platform& platform, const std::shared_ptr<ClipConversion>& conversion, std::uint64_t job,
                 const std::string& path, const std::string& helper) {
    ScreenConverters converters(converterCount(), [&](const ScreenImage& screen) -> Result<void> {
        if (conversion->cancelled) return Failure{Failed::Input, 0, "stopped"};
        bool first = false;
        {
            const std::lock_guard<std::mutex> lock(conversion->mutex);
            first = conversion->fresh.empty();
            conversion->fresh.push_back(screen);
        }
        // One event for the screens the shell has not taken yet.
        if (first) platform.post(ClipFramesEvent{job});
        return {};
    });
    video::ClipReading reading;
    reading.helper = helper;
    reading.frameLimitAdvice = "";
    reading.stop = &conversion->cancelled;  // closing the window waits for no slow frame
    reading.opened = [&](const video::ClipHeader& header) {
        const std::lock_guard<std::mutex> lock(conversion->mutex);
        conversion->format = header.format;
    };
    Result<void> read = video::readClip(path, reading, converters);
    {
        const std::lock_guard<std::mutex> lock(conversion->mutex);
        conversion->finished = true;
        if (!read) conversion->failure = read.failure();
    }
    if (!conversion->cancelled) platform.post(ClipFramesEvent{job});
}

std::uint64_t nextJob = 0;  // only the shell's thread starts jobs

}  // namespace

void ClipJob::start(Platform& platform, const std::string& path, const std::string& helper) {
    stop();
    // The helper may be gone before the reader's last release byte: that
    // write fails instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    conversion_ = std::make_shared<ClipConversion>();
    id_ = ++nextJob;
    platform.startBackground([&platform, conversion = conversion_, job = id_, path, helper] {
        convertClip(platform, conversion, job, path, helper);
    });
}

void ClipJob::stop() {
    if (conversion_) conversion_->cancelled = true;
    conversion_.reset();
}

}  // namespace blokaro
