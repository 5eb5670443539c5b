// The chunk player: T-states to draw one raw frame (without contention,
// against the two-frame budget and the floor of storing 6,144 bytes by
// PUSH; and with the 48K machine's contention), to unpack and draw one ZX0
// frame of an imported 256 x 192 animation (dithered and not), how many such
// frames fit in 48K, and the host time of the program command's work for 26
// frames against copying their bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "contended_z80.h"
#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"
#include "program/program_files.h"
#include "program/program_image.h"
#include "ratio.h"
#include "z80/chunk_player_code.h"
#include "z80_machine.h"

namespace blokaro::bench {
namespace {

namespace player = z80::chunk_player_code_symbols;

constexpr double Budget = 2 * 69'888.0;    // two TV frames: 25 frames a second
constexpr double PushFloor = 3072 * 11.0;  // 6,144 bytes, two a PUSH
// Calls return to the ROM's first address, and their stack lies in the
// attributes: nowhere the player's code, tables or frames are.
constexpr std::uint16_t Returned = 0x0000;
constexpr std::uint16_t CallStack = 0x5B00;

ProgramOptions optionsFor(FramePacking packing) {
    ProgramOptions options;
    options.packing = packing;
    return options;
}

// A rotating gradient with a moving disc, imported as `blokaro-cli import` does.
std::vector<ChunkImage> animation(Dither dither, std::size_t count) {
    PictureToChunk converter(ChunkingOptions{.dither = dither});
    std::vector<ChunkImage> frames(count);
    for (std::size_t f = 0; f < count; ++f) {
        RgbaImage image = test::solidImage(256, 192, 0, 0, 0);
        const double phase = 0.2 * static_cast<double>(f);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                std::uint8_t* p = image.row(y) + 4 * x;
                const double angle = std::atan2(y - 96.0, x - 128.0) + phase;
                const double r = std::hypot(x - 128 - 50 * std::cos(phase), y - 96 - 30 * std::sin(phase));
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(
                    std::clamp(127.5 + 90 * std::sin(2 * angle) - (r < 30 ? 100 : 0), 0.0, 255.0));
            }
        converter.convert(image, frames[f]);
    }
    return frames;
}

// The player's memory with make_tables run, interrupts off.
void preparePlayer(test::Z80Machine& machine, const ProgramImage& image) {
    machine.setFrameInterrupts(false);
    machine.load(0x4000, image.ram);
    machine.setSp(CallStack);
    machine.call(player::make_tables, 1'000'000, Returned);
}

void rawDrawTStates(benchmark::State& state) {
    const auto frames = animation(Dither::Diffuse, 1);
    const ProgramImage image = *buildProgram(frames, optionsFor(FramePacking::Raw)).image;
    std::uint64_t plain = 0;
    double contendedMean = 0;
    std::uint64_t contendedMost = 0;
    for (auto _ : state) {
        test::Z80Machine machine;
        preparePlayer(machine, image);
        machine.set(test::Z80Machine::Register::hl, player::player_frames);
        plain = machine.call(player::draw_frame, 1'000'000, Returned).value_or(0);
        // With contention, from a few phases of the frame (the player starts
        // a draw just after an interrupt, a late frame anywhere).
        ContendedZ80 contended;
        contended.load(0x4000, std::span<const std::uint8_t>(machine.memory()).subspan(0x4000));
        double sum = 0;
        contendedMost = 0;
        constexpr std::uint64_t Phases[] = {200, 14'000, 30'000, 50'000};
        for (const std::uint64_t phase : Phases) {
            const std::uint64_t t = contended.call(player::draw_frame, player::player_frames, phase);
            sum += static_cast<double>(t);
            contendedMost = std::max(contendedMost, t);
        }
        contendedMean = sum / std::size(Phases);
    }
    state.counters["tstates"] = static_cast<double>(plain);
    state.counters["of_budget"] = static_cast<double>(plain) / Budget;
    state.counters["over_push_floor"] = static_cast<double>(plain) / PushFloor;
    state.counters["contended_mean"] = contendedMean;
    state.counters["contended_max"] = static_cast<double>(contendedMost);
}
BENCHMARK(rawDrawTStates)->Unit(benchmark::kMillisecond)->Iterations(1);

// Unpacking into the buffer and drawing from it, frame by frame, as the player does.
void packedTStates(benchmark::State& state, Dither dither) {
    const auto frames = animation(dither, 24);
    const ProgramBuild build = buildProgram(frames, optionsFor(FramePacking::Zx0));
    const ProgramImage& image = *build.image;
    std::uint64_t most = 0;
    std::uint64_t total = 0;
    for (auto _ : state) {
        test::Z80Machine machine;
        preparePlayer(machine, image);
        std::uint16_t stream = machine.readWord(player::param_first);
        const std::uint16_t buffer = machine.readWord(player::param_buffer);
        most = total = 0;
        for (std::size_t f = 0; f < frames.size(); ++f) {
            machine.set(test::Z80Machine::Register::hl, stream);
            machine.set(test::Z80Machine::Register::de, buffer);
            const std::uint64_t unpack = machine.call(player::unpack_zx0, 1'000'000, Returned).value_or(0);
            stream = machine.get(test::Z80Machine::Register::hl);
            machine.set(test::Z80Machine::Register::hl, buffer);
            const std::uint64_t t = unpack + machine.call(player::draw_frame, 1'000'000, Returned).value_or(0);
            most = std::max(most, t);
            total += t;
        }
    }
    // How many frames of this animation fit in 48K packed.
    const auto many = animation(dither, 200);
    const ProgramBuild fit = buildProgram(many, optionsFor(FramePacking::Zx0));
    state.counters["max_tstates"] = static_cast<double>(most);
    state.counters["mean_tstates"] = static_cast<double>(total) / static_cast<double>(frames.size());
    state.counters["max_of_budget"] = static_cast<double>(most) / (2 * Budget);
    state.counters["frames_fit"] = static_cast<double>(fit.framesThatFit);
}
BENCHMARK_CAPTURE(packedTStates, dithered, Dither::Diffuse)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(packedTStates, no_dither, Dither::None)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program command's work for 26 frames, raw (what fits by default) and
// packed, against copying the 26 frames' bytes into a 48K image.
void programFor26Frames(benchmark::State& state, FramePacking packing) {
    const auto frames = animation(Dither::Diffuse, 26);
    std::vector<std::uint8_t> copy(RamSize);
    RatioTimer timer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        timer.timeCandidate([&] {
            const ProgramBuild build = buildProgram(frames, optionsFor(packing));
            bytes = build.image ? programFileBytes(*build.image, ProgramFile::Tap).value().size() : 0;
            benchmark::DoNotOptimize(bytes);
        });
        timer.timeBaseline([&] {
            for (std::size_t f = 0; f < frames.size(); ++f)
                std::copy(frames[f].begin(), frames[f].end(), copy.begin() + static_cast<std::ptrdiff_t>(f * 1536));
            benchmark::DoNotOptimize(copy.data());
        });
    }
    timer.report(state, "program", "copy");
    state.counters["tap_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(programFor26Frames, raw, FramePacking::Raw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(programFor26Frames, zx0, FramePacking::Zx0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace blokaro::bench
