// to-chunk: the conversion alone, and the command itself from file to file.
#include <benchmark/benchmark.h>

#include <sstream>

#include "cli/commands.h"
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
    writeScreenFiles(screens, folder);
    std::ostringstream messages;
    cli::Diagnostics diagnostics(messages);
    cli::Arguments arguments;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::string input = screenFileFor(folder, n++);
        arguments.operands = {input, input + ".chk"};
        cli::runToChunk(arguments, diagnostics);
    }
    if (diagnostics.anyFailed() || !messages.str().empty()) state.SkipWithError(messages.str().c_str());
}
BENCHMARK(toChunkFileToFile);

}  // namespace
}  // namespace blokaro::bench
