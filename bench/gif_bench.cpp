// gif: the flash GIF export from the screen file to the GIF beside it, as the
// window writes it and as the command does (in memory, then the safe write).
#include <benchmark/benchmark.h>

#include "command_bench.h"
#include "generated_screens.h"
#include "gif/flash_gif_export.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

class CountMessages final : public MessageSink {
public:
    void showError(const std::string&) override { ++count; }
    int count = 0;
};

void flashGifExportPerScreen(benchmark::State& state) {
    const bool animated = state.range(0) != 0;
    const auto screens = generatedScreens(ScreenCount, animated);
    test::ScratchFolder folder;
    writeScreenFiles(screens, folder);
    CountMessages messages;
    std::size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(exportFlashGif(screenFileFor(folder, n++), messages));
    if (messages.count != 0) state.SkipWithError("the export reported a failure");
}
BENCHMARK(flashGifExportPerScreen)->ArgName("animated")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void gifCommandPerScreen(benchmark::State& state) {
    runCommandPerScreen(
        state, state.range(0) != 0, [](const std::string& input) { return std::vector<std::string>{input}; },
        cli::runGif);
}
BENCHMARK(gifCommandPerScreen)->ArgName("animated")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace blokaro::bench
