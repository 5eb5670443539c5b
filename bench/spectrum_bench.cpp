// Screens out of the Spectrum's own files, read from disk as a drop and the
// commands read them: recognition, libspectrum's reading and the screens,
// against reading the same file's bytes into memory and nothing else.
// Goals: a screen out of a 1 MB .tzx in 5 ms at most, out of a .z80 in 1 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "file_system/file_prefix.h"
#include "ratio.h"
#include "scratch_folder.h"
#include "spectrum_fixtures.h"
#include "spectrum_readers/spectrum_input.h"

namespace blokaro::bench {
namespace {

// The baseline: the bytes of the file, read at its size.
void readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const auto read = readFileStart(path, bytes.data(), bytes.size(), SlowFileReads::TakeWhatIsThere, false);
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(bytes.data());
}

void screenFromFile(benchmark::State& state, const test::SpectrumBytes& file, const char* name) {
    test::ScratchFolder folder;
    const std::string path = folder / name;
    test::writeBytes(path, file);
    std::vector<std::uint8_t> bytes(file.size());
    RatioTimer timer;
    for (auto _ : state) {
        timer.timeCandidate([&] {
            const Result<SpectrumInput> input = readSpectrumInput(path, SlowFileReads::TakeWhatIsThere);
            if (!input || !input.value().spectrum || !input.value().spectrum->screens ||
                input.value().spectrum->screens.value().empty())
                state.SkipWithError("no screen read");
            benchmark::DoNotOptimize(input);
        });
        timer.timeBaseline([&] { readBytes(path, bytes); });
    }
    timer.report(state, "screen", "readFile");
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

// A title and its screen, then about a megabyte of program and data blocks
// of several lengths: a game of the 128K years.
void screenOutOfA1MBTzx(benchmark::State& state) {
    std::vector<test::SpectrumBytes> blocks{test::codeHeader("SCREEN$", 6912),
                                            test::romBlock(0xFF, test::seededScreen(1))};
    std::size_t size = 0;
    for (int i = 0; size < (std::size_t{1} << 20); ++i) {
        blocks.push_back(test::codeHeader("part" + std::to_string(i), 6000));
        blocks.push_back(test::romBlock(
            0xFF, test::SpectrumBytes(4000 + static_cast<std::size_t>(i % 7) * 500, static_cast<std::uint8_t>(i))));
        size += blocks.back().size() + 30;
    }
    screenFromFile(state, test::tapeOf(blocks, test::TapeKind::Tzx), "game.tzx");
}
BENCHMARK(screenOutOfA1MBTzx)->Unit(benchmark::kMicrosecond);

// A 128K snapshot, compressed, showing its shadow screen: eight pages to inflate.
void screenOutOfA128KZ80(benchmark::State& state) {
    test::SnapshotFixture fixture;
    fixture.is128 = true;
    fixture.page5 = test::seededScreen(2);
    fixture.page7 = test::seededScreen(3);
    fixture.shadowScreen = true;
    screenFromFile(state, test::snapshotOf(fixture, test::SnapshotKind::Z80), "game.z80");
}
BENCHMARK(screenOutOfA128KZ80)->Unit(benchmark::kMicrosecond);

void screenOutOfA48KZ80(benchmark::State& state) {
    test::SnapshotFixture fixture;
    fixture.page5 = test::seededScreen(4);
    screenFromFile(state, test::snapshotOf(fixture, test::SnapshotKind::Z80), "game.z80");
}
BENCHMARK(screenOutOfA48KZ80)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace blokaro::bench
