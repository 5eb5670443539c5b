// ZX0: the packer on 64 KiB of chunk frames from an imported animation
// (dithered and not), each frame on its own as export --pack=zx0 and the
// program pack them, and all as one stream as a .zx0 export; its size
// against the raw bytes and against a greedy parse timed in the same run; the
// default parse (the scan, with the reference packer's chains) against the
// shortest path over all pairs; and the Z80
// decompressor's T-states per frame in the emulator against an LDIR of the
// frame; the memory of a .zx0 export as a command against that of one
// frame; and, with BLOKARO_REFERENCE_ZX0 naming the reference optimal packer
// (einar-saukas/ZX0, built by hand outside the tree), sizes and times
// against it on a 40-frame stream, a still-background animation and screens
// (BLOKARO_BENCH_SCREENS names a folder of real ones).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "generated_screens.h"
#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"
#include "process_watch.h"
#include "ratio.h"
#include "scratch_folder.h"
#include "z80/unpack_zx0_code.h"
#include "z80_machine.h"
#include "zx0/zx0_packer.h"

namespace blokaro::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t FrameCount = 42;  // 64,512 bytes

// A moving photo-like animation, imported as `blokaro-cli import` does.
std::vector<Bytes> animation(Dither dither) {
    PictureToChunk converter(ChunkingOptions{.dither = dither});
    std::vector<Bytes> frames;
    for (std::size_t f = 0; f < FrameCount; ++f) {
        RgbaImage image = test::solidImage(256, 192, 0, 0, 0);
        const double phase = 0.15 * static_cast<double>(f);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                std::uint8_t* p = image.row(y) + 4 * x;
                const double wave = std::sin(x * 0.03 + phase) + std::cos(y * 0.05 - phase * 0.7);
                const double r = std::hypot(x - 128 - 40 * std::sin(phase), y - 96);
                const auto level =
                    static_cast<std::uint8_t>(std::clamp(127.5 + 50 * wave + (r < 40 ? 60 : 0), 0.0, 255.0));
                p[0] = p[1] = p[2] = level;
            }
        ChunkImage chunk{};
        converter.convert(image, chunk);
        frames.emplace_back(chunk.begin(), chunk.end());
    }
    return frames;
}

// The baseline: at each position the longest copy among the nearest 64
// places (the last offset first, after literals), else a literal.
std::vector<zx0::Block> greedyParse(const Bytes& in) {
    std::vector<zx0::Block> blocks;
    std::size_t lastOffset = 1;
    std::size_t literals = 0;
    auto flushLiterals = [&] {
        if (literals > 0) blocks.push_back({zx0::BlockKind::Literals, literals, 0});
        literals = 0;
    };
    auto matchLength = [&](std::size_t at, std::size_t offset) {
        std::size_t length = 0;
        while (at + length < in.size() && in[at + length] == in[at + length - offset]) ++length;
        return length;
    };
    std::vector<std::ptrdiff_t> previous(in.size(), -1);
    std::ptrdiff_t last[256];
    std::fill(std::begin(last), std::end(last), -1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        previous[i] = last[in[i]];
        last[in[i]] = static_cast<std::ptrdiff_t>(i);
    }
    for (std::size_t at = 0; at < in.size();) {
        std::size_t bestLength = 0;
        std::size_t bestOffset = 0;
        int looked = 0;
        for (std::ptrdiff_t p = previous[at]; p >= 0 && looked < 64;
             p = previous[static_cast<std::size_t>(p)], ++looked) {
            const std::size_t offset = at - static_cast<std::size_t>(p);
            if (offset > zx0::MaxOffset) break;
            const std::size_t length = matchLength(at, offset);
            if (length > bestLength) {
                bestLength = length;
                bestOffset = offset;
            }
        }
        const bool afterLiterals = literals > 0;
        const std::size_t repeat = afterLiterals && lastOffset <= at ? matchLength(at, lastOffset) : 0;
        if (at > 0 && repeat > 0 && repeat >= bestLength) {
            flushLiterals();
            blocks.push_back({zx0::BlockKind::LastOffset, repeat, 0});
            at += repeat;
        } else if (at > 0 && bestLength >= 2) {
            flushLiterals();
            blocks.push_back({zx0::BlockKind::NewOffset, bestLength, bestOffset});
            lastOffset = bestOffset;
            at += bestLength;
        } else {
            ++literals;
            ++at;
        }
    }
    flushLiterals();
    return blocks;
}

// A lit disc crossing a still gradient, imported with the ordered dither
// (which keeps still cells still): most of each frame repeats the one before,
// a frame's size back.
std::vector<Bytes> stillBackground(std::size_t count) {
    PictureToChunk converter(ChunkingOptions{.dither = Dither::Ordered});
    std::vector<Bytes> frames;
    for (std::size_t f = 0; f < count; ++f) {
        RgbaImage image = test::solidImage(256, 192, 0, 0, 0);
        const double cx = 20 + 216.0 * static_cast<double>(f) / static_cast<double>(count - 1);
        const double cy = 96 + 40 * std::sin(0.3 * static_cast<double>(f));
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                std::uint8_t* p = image.row(y) + 4 * x;
                const double lit = std::hypot(x - cx, y - cy) < 28 ? 110 : 0;
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::min(255.0, 0.7 * x + 40.0 * y / 192 + lit));
            }
        ChunkImage chunk{};
        converter.convert(image, chunk);
        frames.emplace_back(chunk.begin(), chunk.end());
    }
    return frames;
}

std::size_t rawBytes(const std::vector<Bytes>& frames) { return frames.size() * frames.front().size(); }

Bytes joined(const std::vector<Bytes>& frames, std::size_t count) {
    Bytes all;
    for (std::size_t f = 0; f < count; ++f) all.insert(all.end(), frames[f].begin(), frames[f].end());
    return all;
}

// Goal: 64 KiB of chunk frames packed in 2 s at most on one core; the
// optimal parse's size against the greedy one's.
void packFramesOneByOne(benchmark::State& state, Dither dither) {
    const auto frames = animation(dither);
    RatioTimer timer;
    std::size_t optimal = 0;
    std::size_t greedy = 0;
    for (auto _ : state) {
        optimal = greedy = 0;
        timer.timeCandidate([&] {
            for (const Bytes& frame : frames) optimal += zx0::tryPack(frame).value().size();
        });
        timer.timeBaseline([&] {
            for (const Bytes& frame : frames) greedy += zx0::tryWriteStream(frame, greedyParse(frame)).value().size();
        });
    }
    timer.report(state, "optimal", "greedy");
    state.counters["raw_bytes"] = static_cast<double>(rawBytes(frames));
    state.counters["optimal_bytes"] = static_cast<double>(optimal);
    state.counters["greedy_bytes"] = static_cast<double>(greedy);
    state.counters["optimal_of_raw"] = static_cast<double>(optimal) / static_cast<double>(rawBytes(frames));
    state.counters["optimal_of_greedy"] = static_cast<double>(optimal) / static_cast<double>(greedy);
}
BENCHMARK_CAPTURE(packFramesOneByOne, dithered, Dither::Diffuse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(packFramesOneByOne, no_dither, Dither::None)->Unit(benchmark::kMillisecond)->Iterations(3);

// The slowest frames: 42 black ones, each one long run, against the same
// frames through the greedy parse.
void packBlackFrames(benchmark::State& state) {
    const Bytes black(ChunkImageSize, 0);
    RatioTimer timer;
    std::size_t packed = 0;
    for (auto _ : state) {
        timer.timeCandidate([&] {
            for (std::size_t f = 0; f < FrameCount; ++f) packed = zx0::tryPack(black).value().size();
        });
        timer.timeBaseline([&] {
            for (std::size_t f = 0; f < FrameCount; ++f) benchmark::DoNotOptimize(greedyParse(black));
        });
    }
    timer.report(state, "packer", "greedy");
    state.counters["packed_bytes_a_frame"] = static_cast<double>(packed);
}
BENCHMARK(packBlackFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same 64 KiB as one stream (a .zx0 export): the scan tries all 32,640
// offsets at nearly every position.
void packOneStream(benchmark::State& state, Dither dither) {
    const Bytes all = joined(animation(dither), FrameCount);
    RatioTimer timer;
    std::size_t packed = 0;
    std::size_t greedy = 0;
    for (auto _ : state) {
        timer.timeCandidate([&] { packed = zx0::tryPack(all).value().size(); });
        timer.timeBaseline([&] { greedy = zx0::tryWriteStream(all, greedyParse(all)).value().size(); });
    }
    timer.report(state, "packer", "greedy");
    state.counters["raw_bytes"] = static_cast<double>(all.size());
    state.counters["packed_bytes"] = static_cast<double>(packed);
    state.counters["greedy_bytes"] = static_cast<double>(greedy);
    state.counters["packed_of_greedy"] = static_cast<double>(packed) / static_cast<double>(greedy);
}
BENCHMARK_CAPTURE(packOneStream, dithered, Dither::Diffuse)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(packOneStream, no_dither, Dither::None)->Unit(benchmark::kMillisecond)->Iterations(2);

// Goal: well under 256 MiB for a 64 KiB .zx0 export: `blokaro-cli export
// all.chk all.zx0` on the 42 frames, its peak resident memory against the
// same command on one frame (the program's own).
void exportOneStreamCommand(benchmark::State& state, Dither dither) {
    const auto frames = animation(dither);
    test::ScratchFolder folder;
    test::writeBytes(folder / "all.chk", joined(frames, FrameCount));
    test::writeBytes(folder / "one.chk", frames.front());
    double seconds = 0, peakMiB = 0, onePeakMiB = 0;
    for (auto _ : state) {
        const ProcessRun all = runProcess({blokaroCli(), "export", folder / "all.chk", folder / "all.zx0"});
        const ProcessRun one = runProcess({blokaroCli(), "export", folder / "one.chk", folder / "one.zx0"});
        if (!all.ok || !one.ok) {
            state.SkipWithError("could not run blokaro-cli (set BLOKARO_CLI)");
            return;
        }
        seconds += all.seconds;
        peakMiB = std::max(peakMiB, all.peakMiB);
        onePeakMiB = std::max(onePeakMiB, one.peakMiB);
    }
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.counters["peakMiB"] = peakMiB;
    state.counters["one_frame_peakMiB"] = onePeakMiB;
    state.counters["ratio"] = peakMiB / onePeakMiB;
}
BENCHMARK_CAPTURE(exportOneStreamCommand, dithered, Dither::Diffuse)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(exportOneStreamCommand, no_dither, Dither::None)->Unit(benchmark::kMillisecond)->Iterations(2);

// The scan (the default: the reference packer's chains) against the shortest
// path over all pairs, the smallest stream there is, on eight frames as one
// stream: how far the reference's rules leave it from the optimum.
void scanAgainstShortestPath(benchmark::State& state, Dither dither) {
    const Bytes all = joined(animation(dither), 8);
    const zx0::PackOptions shortest{.parse = zx0::Parse::ShortestPath,
                                    .exactPairs = std::numeric_limits<std::size_t>::max()};
    RatioTimer timer;
    std::size_t scanned = 0;
    std::size_t best = 0;
    for (auto _ : state) {
        timer.timeCandidate([&] { scanned = zx0::tryPack(all).value().size(); });
        timer.timeBaseline([&] { best = zx0::tryPack(all, shortest).value().size(); });
    }
    timer.report(state, "scan", "shortest");
    state.counters["scan_bytes"] = static_cast<double>(scanned);
    state.counters["shortest_bytes"] = static_cast<double>(best);
    state.counters["scan_over_shortest"] = static_cast<double>(scanned) / static_cast<double>(best);
}
BENCHMARK_CAPTURE(scanAgainstShortestPath, dithered, Dither::Diffuse)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(scanAgainstShortestPath, no_dither, Dither::None)->Unit(benchmark::kMillisecond)->Iterations(1);

// T-states, without contention, of a routine at `code` given HL, DE and BC.
std::uint64_t tstatesOf(std::span<const std::uint8_t> code, const Bytes& data, std::uint16_t bc) {
    test::Z80Machine machine;
    machine.setFrameInterrupts(false);
    machine.load(0xF000, code);
    machine.load(0x8000, data);
    machine.set(test::Z80Machine::Register::hl, 0x8000);
    machine.set(test::Z80Machine::Register::de, 0x4000);
    machine.set(test::Z80Machine::Register::bc, bc);
    machine.setSp(0xFFF0);
    return machine.call(0xF000, 10'000'000, 0xFF00).value_or(0);
}

// The decompressor per frame against LDIR copying the raw frame (the least
// any unpacking into a buffer costs).
void unpackTStates(benchmark::State& state, Dither dither) {
    const auto frames = animation(dither);
    std::vector<Bytes> streams;
    for (const Bytes& frame : frames) streams.push_back(zx0::tryPack(frame).value());
    const std::uint8_t ldir[] = {0xED, 0xB0, 0xC9};
    std::uint64_t most = 0;
    std::uint64_t total = 0;
    std::uint64_t copy = 0;
    for (auto _ : state) {
        most = total = 0;
        for (const Bytes& stream : streams) {
            const std::uint64_t t = tstatesOf(z80::unpack_zx0_code, stream, 0);
            most = std::max(most, t);
            total += t;
        }
        copy = tstatesOf(ldir, frames[0], static_cast<std::uint16_t>(frames[0].size()));
    }
    state.counters["max_tstates"] = static_cast<double>(most);
    state.counters["mean_tstates"] = static_cast<double>(total) / static_cast<double>(streams.size());
    state.counters["ldir_tstates"] = static_cast<double>(copy);
    state.counters["max_over_ldir"] = static_cast<double>(most) / static_cast<double>(copy);
}
BENCHMARK_CAPTURE(unpackTStates, dithered, Dither::Diffuse)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(unpackTStates, no_dither, Dither::None)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference packer's stream for each input, each run as its own
// process (its progress dots thrown away), and the seconds all took; nothing
// when it is not named or fails.
std::optional<std::vector<Bytes>> referencePack(const std::vector<Bytes>& inputs, double& seconds) {
    const char* reference = std::getenv("BLOKARO_REFERENCE_ZX0");
    if (reference == nullptr) return std::nullopt;
    test::ScratchFolder folder;
    std::vector<Bytes> streams;
    seconds = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string in = folder / (std::to_string(i) + ".bin");
        const std::string out = folder / (std::to_string(i) + ".zx0");
        test::writeBytes(in, inputs[i]);
        const ProcessRun run =
            runProcess({"/bin/sh", "-c", "exec \"$0\" -f \"$1\" \"$2\" >/dev/null", reference, in, out});
        if (!run.ok) return std::nullopt;
        seconds += run.seconds;
        streams.push_back(test::readBytes(out));
    }
    return streams;
}

// Goals: never more than 0.1 % larger than the reference optimal packer (in
// all, and on the worst input) in at most a quarter of its time.
void againstReference(benchmark::State& state, const std::vector<Bytes>& inputs) {
    std::size_t ours = 0;
    std::size_t theirs = 0;
    std::size_t same = 0;  // inputs whose stream is the reference's byte for byte
    double worst = 0;
    double ourSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<Bytes> streams;
        for (const Bytes& input : inputs) streams.push_back(zx0::tryPack(input).value());
        ourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto reference = referencePack(inputs, referenceSeconds);
        if (!reference) {
            state.SkipWithError("no reference packer: set BLOKARO_REFERENCE_ZX0 to its binary to compare");
            return;
        }
        ours = theirs = same = 0;
        worst = 0;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (streams[i] == (*reference)[i]) ++same;
            ours += streams[i].size();
            theirs += (*reference)[i].size();
            worst =
                std::max(worst, static_cast<double>(streams[i].size()) / static_cast<double>((*reference)[i].size()));
        }
    }
    state.counters["inputs"] = static_cast<double>(inputs.size());
    state.counters["same_streams"] = static_cast<double>(same);
    state.counters["packed_bytes"] = static_cast<double>(ours);
    state.counters["reference_bytes"] = static_cast<double>(theirs);
    state.counters["size_ratio"] = static_cast<double>(ours) / static_cast<double>(theirs);
    state.counters["worst_size_ratio"] = worst;
    state.counters["seconds"] = ourSeconds;
    state.counters["reference_seconds"] = referenceSeconds;
    state.counters["time_ratio"] = ourSeconds / referenceSeconds;
}

void streamAgainstReference(benchmark::State& state) {
    againstReference(state, {joined(animation(Dither::Diffuse), 40)});
}
BENCHMARK(streamAgainstReference)->Unit(benchmark::kMillisecond)->Iterations(1);

void stillBackgroundAgainstReference(benchmark::State& state) {
    againstReference(state, {joined(stillBackground(40), 40)});
}
BENCHMARK(stillBackgroundAgainstReference)->Unit(benchmark::kMillisecond)->Iterations(1);

void framesAgainstReference(benchmark::State& state) { againstReference(state, stillBackground(40)); }
BENCHMARK(framesAgainstReference)->Unit(benchmark::kMillisecond)->Iterations(1);

void screensAgainstReference(benchmark::State& state) {
    std::vector<Bytes> screens;
    for (const ScreenImage& screen : generatedScreens(ScreenCount, false))
        screens.emplace_back(screen.begin(), screen.end());
    againstReference(state, screens);
}
BENCHMARK(screensAgainstReference)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace blokaro::bench
