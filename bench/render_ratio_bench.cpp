// The renderers and the conversion against a cold memcpy of a preview's
// 147,456 bytes: each copy reads a buffer that is in no cache, since the
// copies go round 32 MiB of them, more than any level of cache here holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "generated_screens.h"
#include "model/conversion.h"
#include "ratio.h"
#include "render/renderers.h"

namespace blokaro::bench {
namespace {

// Sources and destination all start on a page boundary (see samePageOffset).
class RotatingCopy {
public:
    // The fill with ones writes to every page of each area before any timing starts. The spare
    // 4096 bytes cover the at most 4095 that pageStart skips, so Bytes still fit after it.
    explicit RotatingCopy(std::size_t sources) : areas_(sources + 1, std::vector<std::uint8_t>(Bytes + 4096, 1)) {
        // starts_ points into the heap buffers of areas_, so those must not be resized afterwards,
        // and a copy of this object would still point into the original's buffers.
        for (auto& area : areas_) starts_.push_back(pageStart(area));
    }
    void operator()() {
        std::uint8_t* into = starts_.front();
        // Index 0 is the destination, so the sources are 1 to size - 1: with 227 of them the
        // copies read 1, 2 and so on to 227, then 1 again. At least one source is needed, or the
        // modulo divides by zero.
        std::memcpy(into, starts_[1 + next_++ % (starts_.size() - 1)], Bytes);
        benchmark::DoNotOptimize(into);
        benchmark::ClobberMemory();
    }

private:
    static constexpr std::size_t Bytes = sizeof(PreviewImage::pixels);
    std::vector<std::vector<std::uint8_t>> areas_;  // the destination, then the sources
    std::vector<std::uint8_t*> starts_;
    std::size_t next_ = 0;
};

template <typename Step>
void againstColdCopy(benchmark::State& state, const char* name, std::size_t screens, Step step) {
    // 33,554,432 / 147,456 rounds down to 227 sources.
    RotatingCopy cold((32u << 20) / sizeof(PreviewImage::pixels));
    RatioTimer timer;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::size_t i = n++ % screens;
        timer.timeCandidate([&] { step(i); });
        // cold is captured by reference because timeBaseline takes its step by value: passing cold
        // itself would copy all its buffers each time and leave next_ here unchanged, so each
        // iteration would read the same source.
        timer.timeBaseline([&] { cold(); });
    }
    timer.report(state, name, "memcpy");
}

void screenPreviewAgainstMemcpy(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    PreviewImage preview;
    againstColdCopy(state, "render", screens.size(), [&](std::size_t i) {
        renderScreenPreview(screens[i], PictureMode::Color, preview);
        benchmark::DoNotOptimize(preview.pixels.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(screenPreviewAgainstMemcpy)->Unit(benchmark::kMicrosecond);

void chunkPreviewAgainstMemcpy(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    std::vector<ChunkImage> chunks(screens.size());
    // Converted ahead of the loop, so that the candidate's time is the rendering alone.
    for (std::size_t i = 0; i < screens.size(); ++i)
        convertScreenToChunk(screens[i], chunks[i], true, OverflowMode::ClampTo15);
    const auto mode = state.range(0) != 0 ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome;
    PreviewImage preview;
    againstColdCopy(state, "render", screens.size(), [&](std::size_t i) {
        renderChunkPreview(chunks[i], screens[i], mode, preview);
        benchmark::DoNotOptimize(preview.pixels.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(chunkPreviewAgainstMemcpy)->ArgName("fromAttributes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void screenToChunkAgainstMemcpy(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    ChunkImage chunk{};
    againstColdCopy(state, "convert", screens.size(), [&](std::size_t i) {
        convertScreenToChunk(screens[i], chunk, true, OverflowMode::ClampTo15);
        benchmark::DoNotOptimize(chunk.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(screenToChunkAgainstMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace blokaro::bench
