// to-chunk: the conversion alone, and with the file read and the safe write around it.
#include <benchmark/benchmark.h>

#include "app/export/safe_file.h"
#include "app/loading.h"
#include "generated_screens.h"
#include "model/chunk.h"
#include "model/conversion.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

void convertScreenToChunkPerScreen(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    const LineOffsetTable lines = buildLineOffsetTable();
    ChunkImage chunk{};
    std::size_t n = 0;
    for (auto _ : state) {
        convertScreenToChunk(screens[n++ % screens.size()], chunk, true, OverflowMode::ClampTo15, lines);
        benchmark::DoNotOptimize(chunk);
    }
}
BENCHMARK(convertScreenToChunkPerScreen);

void toChunkFileToFile(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    test::ScratchFolder folder;
    for (std::size_t i = 0; i < screens.size(); ++i)
        writeWholeFile(folder / (std::to_string(i) + ".scr"), screens[i].data(), screens[i].size());
    const LineOffsetTable lines = buildLineOffsetTable();
    std::size_t n = 0;
    for (auto _ : state) {
        const std::string name = folder / std::to_string(n++ % screens.size());
        ScreenImage screen = newScreenImage();
        readFilePrefix(name + ".scr", screen.data(), screen.size());
        ChunkImage chunk{};
        convertScreenToChunk(screen, chunk, true, OverflowMode::ClampTo15, lines);
        benchmark::DoNotOptimize(writeWholeFile(name + ".chk", chunk.data(), chunk.size()));
    }
}
BENCHMARK(toChunkFileToFile);

}  // namespace
}  // namespace blokaro::bench
