// preview: the two renderers, and the screen preview written as PNG.
#include <benchmark/benchmark.h>

#include "export/raster_export.h"
#include "generated_screens.h"
#include "model/conversion.h"
#include "render/renderers.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

// Times drawing and writing together; less the time of renderScreenPreviewAlone, what remains is
// roughly the cost of the PNG export. Each round writes to the same path in the scratch folder, so
// files don't pile up.
void renderScreenPreviewAndExportPng(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    test::ScratchFolder folder;
    const std::string path = folder / "preview.png";
    PreviewImage preview;
    std::size_t n = 0;
    for (auto _ : state) {
        // n walks the screens in a ring, so the rounds take them in turn: with 3 screens the
        // indexes are 0, 1, 2, 0. The list must not be empty, or the remainder would divide by
        // zero.
        renderScreenPreview(screens[n++ % screens.size()], PictureMode::Color, preview);
        benchmark::DoNotOptimize(exportPreview(preview, path, RasterFormat::Png));
    }
}
BENCHMARK(renderScreenPreviewAndExportPng)->Unit(benchmark::kMicrosecond);

void renderScreenPreviewAlone(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    PreviewImage preview;
    std::size_t n = 0;
    for (auto _ : state) {
        renderScreenPreview(screens[n++ % screens.size()], PictureMode::Color, preview);
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(renderScreenPreviewAlone)->Unit(benchmark::kMicrosecond);

void renderChunkPreviewPerScreen(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    std::vector<ChunkImage> chunks(screens.size());
    // Converted before the timed loop, so that the benchmark counts the drawing alone.
    for (std::size_t i = 0; i < screens.size(); ++i)
        convertScreenToChunk(screens[i], chunks[i], true, OverflowMode::ClampTo15);
    const auto mode = state.range(0) != 0 ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome;
    PreviewImage preview;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::size_t i = n++ % screens.size();
        // The same i picks both, so a chunk picture is drawn with the screen it was converted
        // from.
        renderChunkPreview(chunks[i], screens[i], mode, preview);
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(renderChunkPreviewPerScreen)->ArgName("fromAttributes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace blokaro::bench
