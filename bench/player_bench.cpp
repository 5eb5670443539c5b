// The chunk player, form by form, on the 48K machine with its contention
// (tests/support's Z80 machine), and the 128K's player on the 128K machine:
// the T-states a frame takes from its turn to its end (measured without and
// with contention, and as `program` counts it), the bytes a frame takes, the
// frames of that kind that fit in the machine's memory and the steady rate
// they play at; each against the 48K's raw form in the same run.
// Then the two unpackers, ZX0's and LZ4's, on the same inputs: bytes and
// T-states a byte. Then the host time of the program command's work for 25
// frames against copying their bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "disc_animation.h"
#include "lz4/lz4_packer.h"
#include "program/player_threads.h"
#include "program/program_image.h"
#include "program/program_writers.h"
#include "ratio.h"
#include "snapshot_machine.h"
#include "z80/chunk_player_128_code.h"
#include "z80/chunk_player_code.h"
#include "z80/unpack_lz4_code.h"
#include "z80/unpack_zx0_code.h"
#include "z80_machine.h"
#include "zx0/zx0_packer.h"

namespace blokaro::bench {
namespace {

namespace player = z80::chunk_player_code_symbols;
namespace player128 = z80::chunk_player_128_code_symbols;

std::vector<ChunkImage> noise(std::size_t count) {
    std::mt19937 random(11);
    std::vector<ChunkImage> frames(count);
    for (ChunkImage& frame : frames)
        for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
    return frames;
}

struct Form {
    const char* name;
    std::vector<ChunkImage> (*frames)(std::size_t);
    std::optional<FramePacking> packing;
    bool delta;
    int fps;
    Machine machine = Machine::spectrum48;
};

struct Measured {
    double plain = 0, contended = 0, counted = 0, bytes = 0, fit = 0, interval = 0;
};

// The mean over the frames after the first of each figure, played from the .sna.
Measured measure(const Form& form) {
    const std::vector<ChunkImage> frames = form.frames(10);
    ProgramOptions options;
    options.packing = form.packing;
    options.delta = form.delta;
    options.fps = form.fps;
    options.machine = form.machine;
    const bool is128 = form.machine == Machine::spectrum128;
    const std::uint16_t start = is128 ? player128::frame_start : player::frame_start;
    const std::uint16_t drawn = is128 ? player128::frame_drawn : player::frame_drawn;
    const ProgramBuild build = buildProgram(frames, options);
    Measured m;
    if (!build.image) return m;
    const auto file = programFileBytes(*build.image, ProgramFile::Sna).value();
    for (const bool contended : {false, true}) {
        test::Z80Machine machine(is128 ? test::Z80Machine::Model::spectrum128 : test::Z80Machine::Model::spectrum48);
        machine.setContended(contended);
        test::startFromSnapshot(machine, file, ProgramFile::Sna);
        const std::uint64_t tv = machine.frameLength();
        double sum = 0;
        for (std::size_t shown = 0; shown < frames.size(); ++shown) {
            machine.runUntil(start, 40 * tv);
            const std::uint64_t turn = machine.tvFrameOf(machine.tstates()) * tv;
            machine.runUntil(drawn, 10 * tv);
            if (shown > 0) sum += static_cast<double>(machine.tstates() - turn);
        }
        (contended ? m.contended : m.plain) = sum / static_cast<double>(frames.size() - 1);
    }
    for (std::size_t r = 1; r < frames.size(); ++r) {
        m.counted += static_cast<double>(build.records[r].finish);
        m.bytes += static_cast<double>(build.records[r].bytes);
    }
    m.counted /= static_cast<double>(frames.size() - 1);
    m.bytes /= static_cast<double>(frames.size() - 1);
    m.interval = build.interval;
    // Of 200 such frames, how many fit at that rate.
    options.slower = false;
    options.fps = static_cast<int>(50 / build.interval);
    m.fit = static_cast<double>(buildProgram(form.frames(200), options).framesThatFit);
    return m;
}

std::vector<ChunkImage> disc(std::size_t count) { return test::discAnimation(count); }
// 600 changed bytes a frame (of 10 frames; the fit of 200 of them).
std::vector<ChunkImage> block(std::size_t count) { return test::stripedBlockAnimation(count, 20, 30); }
// The first frames of four times as many: the block moving slower (of 10
// frames, 600 or 630 changes a frame, the 40-frame animation's first ten),
// so that the frames that fit are what memory holds.
std::vector<ChunkImage> slowBlock(std::size_t count) {
    std::vector<ChunkImage> frames = test::stripedBlockAnimation(4 * count, 20, 30);
    frames.resize(count);
    return frames;
}
// A larger block, 24 x 36 bytes: 864 changes a frame from the frame two before.
std::vector<ChunkImage> largeBlock(std::size_t count) { return test::stripedBlockAnimation(count, 24, 36); }

const Form Forms[] = {
    {"raw", noise, FramePacking::Raw, false, 16},        // every byte changing, drawn through the tables
    {"thread", noise, FramePacking::Raw, false, 25},     // every byte changing, as routines
    {"changes", disc, FramePacking::Raw, true, 50},      // the ordered disc, as the bytes that change
    {"zx0_changes", disc, FramePacking::Zx0, true, 50},  // the same, ZX0-packed
    {"zx0_raw", disc, FramePacking::Zx0, false, 12},     // the ordered disc whole, ZX0-packed
    {"lz4_changes", disc, FramePacking::Lz4, true, 50},  // the ordered disc's changes, LZ4-packed
    {"lz4_raw", disc, FramePacking::Lz4, false, 12},     // the ordered disc whole, LZ4-packed
    {"block_zx0", block, FramePacking::Zx0, true, 25},   // 600 changes a frame, ZX0-packed
    {"block_lz4", block, FramePacking::Lz4, true, 25},   // the same, LZ4-packed: fast enough for 25 a second
    // The slower block by default (ZX0, or LZ4 where ZX0 cannot keep the rate) and in ZX0 alone.
    {"slow_block", slowBlock, std::nullopt, true, 25},
    {"slow_block_zx0", slowBlock, FramePacking::Zx0, true, 25},
    // The 128K's: copied from a bank and drawn into the hidden screen.
    {"k128_raw", noise, std::nullopt, true, 16, Machine::spectrum128},     // every byte changing, whole
    {"k128_changes", disc, std::nullopt, true, 50, Machine::spectrum128},  // the changes from two frames before
    // The 128K's ZX0-packed forms, unpacked from a bank into the buffer.
    {"k128_zx0_raw", noise, FramePacking::Zx0, false, 16, Machine::spectrum128},    // noise, whole
    {"k128_zx0_disc", disc, FramePacking::Zx0, false, 16, Machine::spectrum128},    // the ordered disc whole
    {"k128_zx0_changes", disc, FramePacking::Zx0, true, 50, Machine::spectrum128},  // and as changes
    // The 128K's LZ4-packed forms, and the large block's changes in each packing.
    {"k128_lz4_disc", disc, FramePacking::Lz4, false, 16, Machine::spectrum128},
    {"k128_lz4_changes", disc, FramePacking::Lz4, true, 50, Machine::spectrum128},
    {"k128_block_zx0", largeBlock, FramePacking::Zx0, true, 25, Machine::spectrum128},  // 16.7 a second
    {"k128_block_lz4", largeBlock, FramePacking::Lz4, true, 25, Machine::spectrum128},  // 25 a second
    {"k128_block", largeBlock, std::nullopt, true, 25, Machine::spectrum128},           // the default
};

void playerForms(benchmark::State& state) {
    std::vector<Measured> all;
    for (auto _ : state) {
        all.clear();
        for (const Form& form : Forms) all.push_back(measure(form));
    }
    const Measured& raw = all.front();
    for (std::size_t f = 0; f < all.size(); ++f) {
        const std::string name = Forms[f].name;
        const Measured& m = all[f];
        state.counters[name + "_tstates"] = m.plain;
        state.counters[name + "_contended"] = m.contended;
        state.counters[name + "_counted_over_contended"] = m.counted / m.contended;
        state.counters[name + "_bytes"] = m.bytes;
        state.counters[name + "_fit"] = m.fit;
        state.counters[name + "_interval"] = m.interval;
        if (f > 0) {
            state.counters[name + "_over_raw_tstates"] = m.contended / raw.contended;
            state.counters[name + "_over_raw_bytes"] = m.bytes / raw.bytes;
        }
    }
}
BENCHMARK(playerForms)->Unit(benchmark::kMillisecond)->Iterations(1);

// The T-states a byte unpacked of each unpacker on its own (no contention,
// no interrupts) and the bytes of each packing, on a frame's changes as a
// thread (the ordered disc's, the striped block's), a whole thread and raw
// frames (the disc, noise).
void unpackers(benchmark::State& state) {
    const std::vector<ChunkImage> discs = test::discAnimation(3), blocks = test::stripedBlockAnimation(4, 20, 30);
    const std::vector<ChunkImage> noisy = noise(1);
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> inputs = {
        {"disc_changes", threadBytes(threadFor(discs[2], &discs[1]))},
        {"block_changes", threadBytes(threadFor(blocks[2], &blocks[1]))},
        {"block_thread", threadBytes(threadFor(blocks[2], nullptr))},
        {"disc_raw", {discs[2].begin(), discs[2].end()}},
        {"noise_raw", {noisy[0].begin(), noisy[0].end()}},
    };
    auto run = [](std::span<const std::uint8_t> code, const std::vector<std::uint8_t>& stream) {
        test::Z80Machine machine;
        machine.setFrameInterrupts(false);
        machine.load(0xF000, code);
        machine.load(0x8000, stream);
        machine.set(test::Z80Machine::Register::hl, 0x8000);
        machine.set(test::Z80Machine::Register::de, 0xC000);
        machine.setSp(0xFF00);
        return static_cast<double>(machine.call(0xF000, 10'000'000).value_or(0));
    };
    for (auto _ : state)
        for (const auto& [name, input] : inputs) {
            const auto zx0 = zx0::tryPack(input).value();
            const auto lz4 = lz4::tryPack(input).value();
            const auto bytes = static_cast<double>(input.size());
            state.counters[name + "_bytes"] = bytes;
            state.counters[name + "_zx0_bytes"] = static_cast<double>(zx0.size());
            state.counters[name + "_lz4_bytes"] = static_cast<double>(lz4.size());
            state.counters[name + "_lz4_over_zx0_bytes"] =
                static_cast<double>(lz4.size()) / static_cast<double>(zx0.size());
            state.counters[name + "_zx0_tstates_a_byte"] = run(z80::unpack_zx0_code, zx0) / bytes;
            state.counters[name + "_lz4_tstates_a_byte"] = run(z80::unpack_lz4_code, lz4) / bytes;
        }
}
BENCHMARK(unpackers)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program command's work for 25 frames, unpacked (what fits by default)
// and packed, against copying the frames' bytes into a 48K image.
void programFor25Frames(benchmark::State& state, FramePacking packing) {
    const auto frames = test::discAnimation(25, Dither::Diffuse);
    std::vector<std::uint8_t> copy(RamSize);
    RatioTimer timer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        timer.timeCandidate([&] {
            ProgramOptions options;
            options.packing = packing;
            const ProgramBuild build = buildProgram(frames, options);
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
BENCHMARK_CAPTURE(programFor25Frames, raw, FramePacking::Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(programFor25Frames, zx0, FramePacking::Zx0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(programFor25Frames, lz4, FramePacking::Lz4)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace blokaro::bench
