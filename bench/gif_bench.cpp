// gif: the flash GIF export from the screen file to the GIF beside it, by
// the save rule, as the window's command writes it and as the command line's.
#include <benchmark/benchmark.h>

#include "app/flash_gif_command.h"
#include "command_bench.h"
#include "generated_screens.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

// A desktop that only counts the messages it is shown.
class CountMessages final : public Platform {
public:
    Event waitForEvent() override { return CloseEvent{}; }
    std::string openFileDialog(const std::string&, const std::string&, const std::string&,
                               const std::string&) override {
        return {};
    }
    std::string saveFileDialog(const std::string&, const std::string&, const std::string&) override { return {}; }
    void showMessage(const std::string&, const std::string&) override { ++count; }
    void drawOnCanvas(int, const PreviewImage&) override {}
    void showStatus(const std::string&) override {}
    bool isControlOn(Control) const override { return false; }
    void startBackground(std::function<void()> work) override { work(); }
    void post(Event) override {}
    int count = 0;
};

void flashGifExportPerScreen(benchmark::State& state) {
    const bool animated = state.range(0) != 0;
    const auto screens = generatedScreens(ScreenCount, animated);
    test::ScratchFolder folder;
    writeScreenFiles(screens, folder);
    CountMessages messages;
    std::size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(exportFlashGif(messages, screenFileFor(folder, n++)));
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
