// to-chunk: the conversion alone, and the command itself from file to file.
#include <benchmark/benchmark.h>

#include "command_bench.h"
#include "generated_screens.h"
#include "model/chunk.h"
#include "model/conversion.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

// The screens are made before the loop and one chunk is overwritten each time, so the loop times
// little but the conversion.
void convertScreenToChunkPerScreen(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    ChunkImage chunk{};
    std::size_t n = 0;
    for (auto _ : state) {
        convertScreenToChunk(screens[n++ % screens.size()], chunk, true, OverflowMode::ClampTo15);
        benchmark::DoNotOptimize(chunk);
    }
}
BENCHMARK(convertScreenToChunkPerScreen);

// The output goes beside the input, as 0.scr.chk for 0.scr. Inputs repeat after ScreenCount
// iterations, so from then on the command meets its own earlier output.
void toChunkFileToFile(benchmark::State& state) {
    runCommandPerScreen(
        state, false,
        [](const std::string& input) {
            return std::vector<std::string>{input, input + ".chk"};
        },
        cli::runToChunk);
}
BENCHMARK(toChunkFileToFile);

}  // namespace
}  // namespace blokaro::bench
