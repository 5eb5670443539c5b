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

#include "player/snapshot_machine.h"
#include "program/program_files.h"
#include "program/program_image.h"
#include "z80/chunk_player_code.h"

namespace blokaro::test {
namespace {

namespace player = z80::chunk_player_code_symbols;

// Frames with every level in both cells and enough noise to be told apart.
std::vector<ChunkImage> testFrames(std::size_t count, bool noisy) {
    std::mt19937 random(static_cast<unsigned>(count * 7 + (noisy ? 1 : 0)));
    std::vector<ChunkImage> frames(count);
    for (std::size_t f = 0; f < count; ++f)
        for (std::size_t i = 0; i < ChunkImageSize; ++i)
            frames[f][i] = noisy ? static_cast<std::uint8_t>(random())
                                 : static_cast<std::uint8_t>((i / 32 + f) % 16 | ((i % 32 + f) % 16) << 4);
    return frames;
}

ScreenImage expectedScreen(const ChunkImage& frame, const std::optional<std::array<std::uint8_t, 768>>& attributes) {
    ScreenImage screen{};
    chunkToScreenBitmap(frame, screen.data());
    for (std::size_t i = 0; i < ScreenAttributeCount; ++i)
        screen[ScreenBitmapSize + i] = attributes ? (*attributes)[i] : DefaultAttribute;
    return screen;
}

struct PlayerCase {
    const char* name;
    std::size_t frames;
    FramePacking packing;
    int fps;
    bool colours;
    bool noisy;
    ProgramFile file;
};

class PlayerTest : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(PlayerTest, ShowsEveryFrameAsToScreenAtTheRateAndLoops) {
    const PlayerCase& c = GetParam();
    const std::vector<ChunkImage> frames = testFrames(c.frames, c.noisy);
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
    ASSERT_EQ(build.packing, c.packing);

    Z80Machine machine;
    startFromSnapshot(machine, programFileBytes(*build.image, c.file).value(), c.file);

    // Frame n is drawn 50 n / fps interrupts after frame 0, in whole interrupts.
    const unsigned fps = static_cast<unsigned>(c.fps);
    const std::uint64_t patience = (50 / fps + 4) * Z80Machine::frameTStates;
    std::uint16_t firstStart = 0;
    for (std::size_t shown = 0; shown <= c.frames; ++shown) {
        ASSERT_EQ(machine.runUntil(player::draw_frame, patience), Z80Machine::Stop::address)
            << "frame " << shown << " never drawn";
        const std::uint16_t start = machine.readWord(player::ticks);
        if (shown == 0) firstStart = start;
        EXPECT_EQ(start - firstStart, 50 * shown / fps) << "frame " << shown;
        ASSERT_EQ(machine.runUntil(player::frame_drawn, 4 * Z80Machine::frameTStates), Z80Machine::Stop::address);
        const ScreenImage expected = expectedScreen(frames[shown % c.frames], options.attributes);
        const auto screen = machine.memory().begin() + 0x4000;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), screen)) << "frame " << shown;
    }
    EXPECT_EQ(machine.lastUlaOutput() & 7, 5);
    // The frames themselves are untouched by the interrupts that came while they were read.
    if (c.packing == FramePacking::Raw) {
        for (std::size_t f = 0; f < c.frames; ++f) {
            EXPECT_TRUE(std::equal(frames[f].begin(), frames[f].end(),
                                   machine.memory().begin() + player::player_frames + f * ChunkImageSize));
        }
    }
}

// Rates the draw keeps up with: a raw frame takes a little over two frame
// interrupts to draw and a packed one under four.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerTest,
    ::testing::Values(PlayerCase{"OneRawFrame", 1, FramePacking::Raw, 10, false, true, ProgramFile::Sna},
                      PlayerCase{"RawFramesInColour", 4, FramePacking::Raw, 10, true, true, ProgramFile::Z80},
                      PlayerCase{"AllRawFramesThatFit", 26, FramePacking::Raw, 16, false, false, ProgramFile::Sna},
                      PlayerCase{"OnePackedFrame", 1, FramePacking::Zx0, 5, false, true, ProgramFile::Z80},
                      PlayerCase{"PackedFrames", 6, FramePacking::Zx0, 12, true, false, ProgramFile::Sna},
                      PlayerCase{"NoisyPackedFramesSlowly", 3, FramePacking::Zx0, 1, false, true, ProgramFile::Z80}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PlayerRate, ALateFrameIsShownAtOnceAndTheNextFollowsAtTheRate) {
    // 50 a second asks for a frame every interrupt, which no raw draw keeps
    // up with: each frame follows the last with no wait and no skipped frame.
    const std::vector<ChunkImage> frames = testFrames(3, true);
    ProgramOptions options;
    options.fps = 50;
    const ProgramBuild build = buildProgram(frames, options);
    ASSERT_TRUE(build.image);
    Z80Machine machine;
    startFromSnapshot(machine, programFileBytes(*build.image, ProgramFile::Sna).value(), ProgramFile::Sna);
    std::uint64_t lastDone = 0;
    for (std::size_t shown = 0; shown < 4; ++shown) {
        ASSERT_EQ(machine.runUntil(player::draw_frame, 4 * Z80Machine::frameTStates), Z80Machine::Stop::address);
        if (shown > 0) {
            EXPECT_LT(machine.tstates() - lastDone, 2000u) << "frame " << shown << " waited";
        }
        ASSERT_EQ(machine.runUntil(player::frame_drawn, 4 * Z80Machine::frameTStates), Z80Machine::Stop::address);
        const ScreenImage expected = expectedScreen(frames[shown % 3], std::nullopt);
        EXPECT_TRUE(
            std::equal(expected.begin(), expected.begin() + ScreenBitmapSize, machine.memory().begin() + 0x4000));
        lastDone = machine.tstates();
    }
}

}  // namespace
}  // namespace blokaro::test
