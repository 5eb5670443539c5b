// The player in the emulator, started from the 48K of the snapshot the
// program writes: at each frame shown, the screen must be to-screen of that
// frame with the program's attributes, frames come at the asked rate, and
// after the last the first comes again.
#include <libspectrum.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "disc_animation.h"
#include "lz4/lz4_packer.h"
#include "program/player_timing.h"
#include "program/program_image.h"
#include "program/program_writers.h"
#include "snapshot_machine.h"
#include "z80/chunk_player_code.h"
#include "zx0/zx0_packer.h"

namespace blokaro::test {
namespace {

namespace player = z80::chunk_player_code_symbols;

enum class Motion { noise, everyByte, block };

// Noise; every level in both cells, every byte changing; or a still
// gradient with a block of noise crossing it.
std::vector<ChunkImage> testFrames(std::size_t count, Motion motion) {
    std::mt19937 random(static_cast<unsigned>(count * 7 + static_cast<unsigned>(motion)));
    std::vector<ChunkImage> frames(count);
    for (std::size_t f = 0; f < count; ++f)
        for (std::size_t i = 0; i < ChunkImageSize; ++i) {
            const std::size_t x = i % 32, y = i / 32;
            const bool inBlock = x >= 2 * f % 28 && x < 2 * f % 28 + 4 && y >= 20 && y < 28;
            frames[f][i] = motion == Motion::noise || (motion == Motion::block && inBlock)
                               ? static_cast<std::uint8_t>(random())
                           : motion == Motion::everyByte ? static_cast<std::uint8_t>((y + f) % 16 | ((x + f) % 16) << 4)
                                                         : static_cast<std::uint8_t>(x / 2 | (x / 2) << 4);
        }
    return frames;
}

struct PlayerCase {
    const char* name;
    std::size_t frames;
    std::optional<FramePacking> packing;
    int fps;
    bool colours;
    Motion motion;
    ProgramFile file;
    unsigned interval;  // TV frames between frames the program should keep
};

// Plays the program on a contended 48K: each frame, when the player reaches
// frame_drawn, must be on the screen as to-screen makes it, each exactly
// `interval` TV frames after the one before, and its cost as the program
// counted it within 2 % of what the machine took.
void expectPlayed(const ProgramBuild& build, const std::vector<ChunkImage>& frames, ProgramFile file,
                  const std::optional<std::array<std::uint8_t, 768>>& attributes, std::size_t shows) {
    Z80Machine machine;
    machine.setContended(true);
    startFromSnapshot(machine, programFileBytes(*build.image, file).value(), file);
    const std::uint64_t patience = (build.interval + 4) * Z80Machine::frameTStates;
    std::uint64_t lastShown = 0;
    for (std::size_t shown = 0; shown < shows; ++shown) {
        // The first after the tables and routines are made.
        ASSERT_EQ(machine.runUntil(player::frame_start, shown == 0 ? 20 * patience : patience),
                  Z80Machine::Stop::address)
            << "frame " << shown << " never drawn";
        const std::uint64_t turn = Z80Machine::frameOf(machine.tstates()) * Z80Machine::frameTStates;
        ASSERT_EQ(machine.runUntil(player::frame_drawn, patience), Z80Machine::Stop::address);
        const std::uint64_t tv = Z80Machine::frameOf(machine.tstates());
        if (shown > 0) {
            EXPECT_EQ(tv - lastShown, build.interval) << "frame " << shown;
        }
        lastShown = tv;
        // The records of the first pass, then those of the loop.
        const std::size_t loopStart = build.records.size() > frames.size() ? 1 : 0;
        const std::size_t loopLength = build.records.size() - loopStart;
        const std::size_t record =
            shown < build.records.size() ? shown : loopStart + (shown - build.records.size()) % loopLength;
        const double counted = static_cast<double>(build.records[record].finish);
        EXPECT_NEAR(static_cast<double>(machine.tstates() - turn), counted, 0.02 * counted) << "frame " << shown;
        const ScreenImage expected = expectedScreen(frames[shown % frames.size()], attributes);
        const auto screen = machine.memory().begin() + 0x4000;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), screen)) << "frame " << shown;
    }
    EXPECT_EQ(machine.lastUlaOutput() & 7, 5);
}

class PlayerTest : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(PlayerTest, ShowsEveryFrameAsToScreenAtASteadyRateAndLoops) {
    const PlayerCase& c = GetParam();
    const std::vector<ChunkImage> frames = testFrames(c.frames, c.motion);
    ProgramOptions options;
    options.fps = c.fps;
    options.border = 5;
    options.packing = c.packing;
    if (c.colours) {
        options.attributes.emplace();
        for (std::size_t i = 0; i < ScreenAttributeCount; ++i)
            (*options.attributes)[i] = static_cast<std::uint8_t>(i * 37);
    }
    const ProgramBuild build = buildProgram(frames, options);
    ASSERT_TRUE(build.image);
    EXPECT_EQ(build.interval, c.interval);
    expectPlayed(build, frames, c.file, options.attributes, 2 * c.frames + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerTest,
    ::testing::Values(
        PlayerCase{"OneRawFrame", 1, FramePacking::Raw, 10, false, Motion::noise, ProgramFile::Sna, 5},
        PlayerCase{"NoiseInColour", 4, FramePacking::Raw, 25, true, Motion::noise, ProgramFile::Z80, 2},
        PlayerCase{"TenNoisyFramesAt25", 10, std::nullopt, 25, false, Motion::noise, ProgramFile::Sna, 2},
        PlayerCase{"TwentyFourNoisyFramesSlower", 24, std::nullopt, 25, false, Motion::noise, ProgramFile::Sna, 3},
        PlayerCase{"OnePackedFrame", 1, FramePacking::Zx0, 5, false, Motion::noise, ProgramFile::Z80, 10},
        PlayerCase{"PackedFrames", 6, FramePacking::Zx0, 12, true, Motion::everyByte, ProgramFile::Sna, 4},
        PlayerCase{"ChangesAt50", 14, FramePacking::Raw, 50, false, Motion::block, ProgramFile::Z80, 1},
        PlayerCase{"PackedChangesAt50", 14, FramePacking::Zx0, 50, false, Motion::block, ProgramFile::Sna, 1},
        PlayerCase{"Lz4PackedFrames", 6, FramePacking::Lz4, 12, true, Motion::everyByte, ProgramFile::Sna, 4},
        PlayerCase{"Lz4PackedChangesAt50", 14, FramePacking::Lz4, 50, false, Motion::block, ProgramFile::Z80, 1},
        PlayerCase{"EveryByteAt25", 8, std::nullopt, 25, false, Motion::everyByte, ProgramFile::Sna, 2}),
    [](const auto& test) { return std::string(test.param.name); });

// The count of an unpacker that program prepares packed frames by, against
// the player's unpacker on the contended machine with the player's frame
// interrupt on, its stream in contended memory: noise (long literals), a
// flat frame (long copies), the ordered disc whole, threads of changes and
// a whole thread, each started at several points of the TV frame.
void expectCountWithinTwoPerCent(player_timing::Unpacker unpacker, std::uint16_t entry,
                                 Result<std::vector<std::uint8_t>> (*pack)(std::span<const std::uint8_t>)) {
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const ChunkImage& frame : testFrames(1, Motion::noise)) inputs.emplace_back(frame.begin(), frame.end());
    inputs.emplace_back(1536, 0x11);
    const std::vector<ChunkImage> block = stripedBlockAnimation(4, 20, 30);
    inputs.push_back(threadBytes(threadFor(block[2], &block[1])));
    inputs.push_back(threadBytes(threadFor(block[2], nullptr)));
    const std::vector<ChunkImage> disc = discAnimation(3);
    inputs.push_back(threadBytes(threadFor(disc[2], &disc[1])));
    inputs.emplace_back(disc[2].begin(), disc[2].end());
    const ProgramBuild build = buildProgram(testFrames(1, Motion::noise), ProgramOptions{});
    constexpr std::uint16_t StreamAt = 0x6000, OutAt = 0xC000;
    for (const auto& input : inputs) {
        const std::vector<std::uint8_t> stream = pack(input).value();
        for (const std::uint64_t phase : {1'000u, 14'000u, 40'000u, 69'000u}) {
            Z80Machine machine;
            machine.setContended(true);
            machine.load(0x4000, build.image->ram);
            machine.load(StreamAt, stream);
            std::fill_n(machine.memory().begin() + 0xFA00, 257, std::uint8_t{0xFD});  // as play leaves them
            machine.setPc(0x0000);
            machine.runFor(phase);  // NOPs, to the phase
            machine.set(Z80Machine::Register::i, 0xFA);
            machine.set(Z80Machine::Register::im, 2);
            machine.set(Z80Machine::Register::iff1, 1);
            machine.set(Z80Machine::Register::iff2, 1);
            machine.setSp(0xF000);
            machine.set(Z80Machine::Register::hl, StreamAt);
            machine.set(Z80Machine::Register::de, OutAt);
            const std::uint64_t start = machine.tstates();
            const auto taken = machine.call(entry, 2'000'000);
            ASSERT_TRUE(taken);
            EXPECT_TRUE(std::equal(input.begin(), input.end(), machine.memory().begin() + OutAt));
            const double counted = static_cast<double>(player_timing::unpackTStates(unpacker, stream, StreamAt, start));
            EXPECT_NEAR(counted, static_cast<double>(*taken), 0.02 * static_cast<double>(*taken))
                << input.size() << " bytes from " << stream.size() << " at phase " << phase;
        }
    }
}

TEST(PlayerUnpacking, Lz4CountIsWithinTwoPerCentOfTheMachine) {
    expectCountWithinTwoPerCent(player_timing::Unpacker::lz4, player::unpack_lz4,
                                [](std::span<const std::uint8_t> in) { return lz4::tryPack(in); });
}

TEST(PlayerUnpacking, Zx0CountIsWithinTwoPerCentOfTheMachine) {
    expectCountWithinTwoPerCent(player_timing::Unpacker::zx0, player::unpack_zx0,
                                [](std::span<const std::uint8_t> in) { return zx0::tryPack(in); });
}

// Frames that change 600 bytes each (a striped block crossing a still
// gradient), 40 of them: too many to fit unpacked, and for some of them
// ZX0's unpacking and the draw take more than two TV frames. With LZ4 where
// ZX0 cannot keep the rate (and ZX0, the smaller, where it can), every
// frame is shown exactly two TV frames after the one before; and the count
// a refusal names for more of them is the count that fits.
TEST(PlayerFastPacking, SixHundredChangesAFrameKeep25ASecond) {
    const std::vector<ChunkImage> frames = stripedBlockAnimation(40, 20, 30);
    ProgramOptions options;
    options.border = 5;
    options.slower = false;
    options.packing = FramePacking::Raw;
    EXPECT_FALSE(buildProgram(frames, options).image) << "they fit unpacked";
    options.packing = FramePacking::Zx0;
    EXPECT_FALSE(buildProgram(frames, options).image) << "ZX0 keeps 25 a second";
    options.slower = true;
    EXPECT_EQ(buildProgram(frames, options).interval, 3u);
    options.packing = std::nullopt;  // the default: ZX0, or LZ4 where ZX0 cannot keep the rate
    options.slower = false;
    const ProgramBuild build = buildProgram(frames, options);
    ASSERT_TRUE(build.image);
    EXPECT_EQ(build.interval, 2u);
    const std::size_t lz4 = build.formCounts[static_cast<std::size_t>(FrameForm::ThreadLz4)];
    EXPECT_GT(lz4, 0u);
    EXPECT_EQ(lz4 + build.formCounts[static_cast<std::size_t>(FrameForm::ThreadZx0)], 40u);
    expectPlayed(build, frames, ProgramFile::Sna, std::nullopt, 82);

    const std::vector<ChunkImage> more = stripedBlockAnimation(120, 20, 30);
    for (const auto packing : {std::optional<FramePacking>{}, std::optional(FramePacking::Lz4)}) {
        options.packing = packing;
        const ProgramBuild refused = buildProgram(more, options);
        ASSERT_FALSE(refused.image);
        const std::size_t fit = refused.framesThatFit;
        EXPECT_GT(fit, 40u);
        const std::span<const ChunkImage> all(more);
        EXPECT_TRUE(buildProgram(all.first(fit), options).image) << fit;
        EXPECT_FALSE(buildProgram(all.first(fit + 1), options).image) << fit + 1;
    }
}

// The 40 frames of a lit disc crossing a still gradient, ordered: unpacked,
// as changes, at 25 a second and at 50.
TEST(PlayerChanges, FortyOrderedFramesFitUnpackedAndPlayAt25AndAt50) {
    const std::vector<ChunkImage> frames = discAnimation(40);
    for (const int fps : {25, 50}) {
        ProgramOptions options;
        options.fps = fps;
        options.border = 5;
        options.packing = FramePacking::Raw;
        const ProgramBuild build = buildProgram(frames, options);
        ASSERT_TRUE(build.image) << fps;
        EXPECT_EQ(build.interval, fps == 25 ? 2u : 1u);
        EXPECT_GE(build.changeRecords, 40u) << "every frame but the first as changes, the loop back too";
        expectPlayed(build, frames, ProgramFile::Sna, std::nullopt, 82);
        // Whole frames only with --delta=off: far fewer fit.
        options.delta = false;
        const ProgramBuild whole = buildProgram(frames, options);
        EXPECT_FALSE(whole.image);
        EXPECT_EQ(whole.changeRecords, 0u);
    }
}

}  // namespace
}  // namespace blokaro::test
