// The 128K player in the emulator's 128K, contended, started from the
// snapshot the program writes: each frame, when the player swaps the
// screens, must be on the screen shown as to-screen makes it, swapped in
// before the ULA reads the display's first line and left alone until the
// next swap, each exactly the program's interval after the one before.
#include <libspectrum.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "disc_animation.h"
#include "program/program_image.h"
#include "program/program_writers.h"
#include "snapshot_machine.h"
#include "support/scratch_folder.h"
#include "z80/chunk_player_128_code.h"

namespace blokaro::test {
namespace {

namespace player = z80::chunk_player_128_code_symbols;

std::vector<ChunkImage> noise(std::size_t count) {
    std::mt19937 random(static_cast<unsigned>(count));
    std::vector<ChunkImage> frames(count);
    for (ChunkImage& frame : frames)
        for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
    return frames;
}

bool showing(const Z80Machine& machine, const ScreenImage& expected) {
    const auto shown = machine.shownScreen();
    return std::equal(expected.begin(), expected.end(), shown.begin());
}

// The program played on a contended 128K that has loaded it.
void expectPlaying128(Z80Machine& machine, const ProgramBuild& build, const std::vector<ChunkImage>& frames,
                      const std::optional<std::array<std::uint8_t, 768>>& attributes, std::size_t shows) {
    const std::uint64_t frame = machine.frameLength();
    const std::uint64_t patience = (build.interval + 4) * frame;
    std::uint64_t lastShown = 0;
    // The records of the first pass, then those of the loop. Records of
    // changes start from frame 0 on both screens, show frame 1 first and
    // loop to the second record.
    const std::size_t count = build.records.size();
    const bool changes = count > frames.size();
    const std::size_t loopStart = changes ? 1 : 0;
    std::optional<std::size_t> before = changes ? std::optional<std::size_t>(0) : std::nullopt;
    for (std::size_t shown = 0; shown < shows; ++shown) {
        const std::size_t record = shown < count ? shown : loopStart + (shown - count) % (count - loopStart);
        const std::size_t f = build.records[record].frame;
        ASSERT_EQ(f, (shown + (changes ? 1 : 0)) % frames.size());
        ASSERT_EQ(machine.runUntil(player::frame_start, shown == 0 ? 20 * patience : patience),
                  Z80Machine::Stop::address)
            << "frame " << shown << " never drawn";
        const std::uint64_t turn = machine.tvFrameOf(machine.tstates()) * frame;
        ASSERT_EQ(machine.runUntil(player::frame_drawn, patience), Z80Machine::Stop::address);
        const double counted = static_cast<double>(build.records[record].finish);
        EXPECT_NEAR(static_cast<double>(machine.tstates() - turn), counted, 0.02 * counted) << "frame " << shown;
        // Drawn into the hidden screen: the one shown still has the frame before.
        if (before) {
            ASSERT_TRUE(showing(machine, expectedScreen(frames[*before], attributes)))
                << "frame " << shown << " drawn on the screen shown";
        }
        before = f;
        ASSERT_EQ(machine.runUntil(player::frame_shown, patience), Z80Machine::Stop::address);
        const std::uint64_t tv = machine.tvFrameOf(machine.tstates());
        EXPECT_LT(machine.tstates() - tv * frame, Ula128.firstContended) << "frame " << shown << " swapped in late";
        if (shown > 0) {
            EXPECT_EQ(tv - lastShown, build.interval) << "frame " << shown;
        }
        lastShown = tv;
        ASSERT_TRUE(showing(machine, expectedScreen(frames[f], attributes))) << "frame " << shown;
    }
    EXPECT_EQ(machine.lastUlaOutput() & 7, 5);
}

// The program's file played on a contended 128K (`bytes`: the file as
// another program wrote it back).
void expectPlayed128(const ProgramBuild& build, const std::vector<ChunkImage>& frames, ProgramFile file,
                     const std::optional<std::array<std::uint8_t, 768>>& attributes, std::size_t shows,
                     const std::vector<std::uint8_t>& bytes) {
    Z80Machine machine(Z80Machine::Model::spectrum128);
    machine.setContended(true);
    startFromSnapshot(machine, bytes, file);
    expectPlaying128(machine, build, frames, attributes, shows);
}

struct Case128 {
    const char* name;
    std::size_t frames;
    int fps;
    bool colours;
    ProgramFile file;
    unsigned interval;
};

class Player128Test : public ::testing::TestWithParam<Case128> {};

TEST_P(Player128Test, ShowsEveryFrameWholeAtASteadyRateAndLoops) {
    const Case128& c = GetParam();
    const std::vector<ChunkImage> frames = noise(c.frames);
    ProgramOptions options;
    options.machine = Machine::spectrum128;
    options.fps = c.fps;
    options.border = 5;
    if (c.colours) {
        options.attributes.emplace();
        for (std::size_t i = 0; i < ScreenAttributeCount; ++i)
            (*options.attributes)[i] = static_cast<std::uint8_t>(i * 37);
    }
    const ProgramBuild build = buildProgram(frames, options);
    ASSERT_TRUE(build.image);
    EXPECT_EQ(build.interval, c.interval);
    expectPlayed128(build, frames, c.file, options.attributes, c.frames + 3,
                    programFileBytes(*build.image, c.file).value());
}

INSTANTIATE_TEST_SUITE_P(Noise, Player128Test,
                         ::testing::Values(Case128{"SixtyFourAt16_7FromSna", 64, 25, false, ProgramFile::Sna, 3},
                                           // An odd count: each frame goes to the other screen on the next pass.
                                           Case128{"FiveAt10InColourFromZ80", 5, 10, true, ProgramFile::Z80, 5},
                                           Case128{"OneFromZ80", 1, 16, false, ProgramFile::Z80, 3},
                                           // Every bank filled, bank 5's and bank 7's spare room too.
                                           Case128{"AllThatFitFromSna", 69, 16, false, ProgramFile::Sna, 3}),
                         [](const auto& param) { return std::string(param.param.name); });

// The ordered disc as changes from the frame two before, drawn and shown
// every TV frame (or every second, each record woken in the wait); an odd
// count's records draw into the other screen on each pass.
TEST(Player128Changes, TheOrderedDiscPlaysEveryTVFrameEachFrameWhole) {
    for (const auto& [count, fps, interval] :
         {std::tuple{40u, 50, 1u}, std::tuple{7u, 50, 1u}, std::tuple{40u, 25, 2u}}) {
        SCOPED_TRACE(count);
        SCOPED_TRACE(fps);
        const std::vector<ChunkImage> frames = discAnimation(count);
        ProgramOptions options;
        options.machine = Machine::spectrum128;
        options.fps = fps;
        options.border = 5;
        options.slower = false;
        const ProgramBuild build = buildProgram(frames, options);
        ASSERT_TRUE(build.image);
        EXPECT_EQ(build.interval, interval);
        EXPECT_EQ(build.records.size(), count + 1);
        EXPECT_EQ(build.changeRecords, build.records.size());
        expectPlayed128(build, frames, ProgramFile::Sna, std::nullopt, 3 * count + 3,
                        programFileBytes(*build.image, ProgramFile::Sna).value());
    }
}

// snapconv (libspectrum's converter) reads each snapshot and writes it as
// the other, which plays the same.
TEST(Player128Files, SnapconvReadsThemBackAndItsCopiesPlay) {
    const std::vector<ChunkImage> frames = discAnimation(6);
    ProgramOptions options;
    options.machine = Machine::spectrum128;
    options.fps = 50;
    options.border = 5;
    const ProgramBuild build = buildProgram(frames, options);
    ASSERT_TRUE(build.image);
    ScratchFolder folder;
    for (const auto& [from, to, kind] :
         {std::tuple{"p.sna", "p.z80", ProgramFile::Z80}, std::tuple{"q.z80", "q.sna", ProgramFile::Sna}}) {
        const ProgramFile written = kind == ProgramFile::Z80 ? ProgramFile::Sna : ProgramFile::Z80;
        writeBytes(folder / from, programFileBytes(*build.image, written).value());
        const std::string command = "snapconv " + (folder / from) + " " + (folder / to) + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << from;
        expectPlayed128(build, frames, kind, std::nullopt, 2 * frames.size(), readBytes(folder / to));
    }
}

using Bytes = std::vector<std::uint8_t>;

// Each block of a .tap with its flag and checksum, as libspectrum reads it.
std::vector<Bytes> tapeBlocks(const Bytes& file) {
    EXPECT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE);
    const std::unique_ptr<libspectrum_tape, decltype(&libspectrum_tape_free)> tape(libspectrum_tape_alloc(),
                                                                                   libspectrum_tape_free);
    EXPECT_EQ(libspectrum_tape_read(tape.get(), file.data(), file.size(), LIBSPECTRUM_ID_TAPE_TAP, nullptr),
              LIBSPECTRUM_ERROR_NONE);
    std::vector<Bytes> blocks;
    libspectrum_tape_iterator iterator = nullptr;
    for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&iterator, tape.get()); block != nullptr;
         block = libspectrum_tape_iterator_next(&iterator)) {
        const libspectrum_byte* data = libspectrum_tape_block_data(block);
        blocks.emplace_back(data, data + libspectrum_tape_block_data_length(block));
    }
    return blocks;
}

unsigned wordAt(const Bytes& bytes, std::size_t at) { return bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8; }

// The tape as 128 BASIC runs it: its BASIC line (CLEAR, one LOAD ""CODE for
// each CODE block, RANDOMIZE USR), each CODE block where its header says,
// then the USR address, with the ROM's LD-BYTES (0556h) trapped as an
// emulator's tape traps do: each call takes the next block, which must
// carry the flag in A and the length in DE, into memory from IX.
TEST(Player128Tape, LoadsThroughTheRomsTapeRoutineAndPlays) {
    // LZ4's unpacker is the last of bank 2's bytes the tape loads.
    for (const auto& [count, packing] : {std::pair{40u, FramePacking::Raw}, std::pair{69u, FramePacking::Raw},
                                         std::pair{40u, FramePacking::Zx0}, std::pair{40u, FramePacking::Lz4}}) {
        SCOPED_TRACE(count);
        SCOPED_TRACE(static_cast<int>(packing));
        const std::vector<ChunkImage> frames = count == 40 ? discAnimation(count) : noise(count);
        ProgramOptions options;
        options.machine = Machine::spectrum128;
        options.fps = count == 40 ? 50 : 16;
        options.border = 5;
        options.packing = packing;
        const ProgramBuild build = buildProgram(frames, options);
        ASSERT_TRUE(build.image);
        const std::vector<Bytes> blocks = tapeBlocks(programFileBytes(*build.image, ProgramFile::Tap).value());
        ASSERT_GE(blocks.size(), 6u);
        for (const Bytes& block : blocks) {
            std::uint8_t check = 0;
            for (const std::uint8_t byte : block) check ^= byte;
            EXPECT_EQ(check, 0);
        }
        // The BASIC line: its LOADs and the USR address.
        ASSERT_EQ(blocks[0][1], 0);  // a program's header
        const std::string line(blocks[1].begin() + 5, blocks[1].end() - 1);
        ASSERT_EQ(line.rfind("\xFD\xB0\"24319\":", 0), 0u) << line;
        std::size_t loads = 0;
        for (std::size_t at = line.find("\xEF\"\"\xAF:"); at != std::string::npos;
             at = line.find("\xEF\"\"\xAF:", at + 1))
            ++loads;
        const std::size_t usr = line.find("\xF9\xC0\xB0\"");
        ASSERT_NE(usr, std::string::npos) << line;
        const auto entry = static_cast<std::uint16_t>(std::stoul(line.substr(usr + 4)));

        Z80Machine machine(Z80Machine::Model::spectrum128);
        machine.setContended(true);
        machine.setPaging(0x10);  // 128 BASIC running a statement: the 48 BASIC ROM, bank 0
        std::size_t next = 2;
        for (std::size_t load = 0; load < loads; ++load, next += 2) {
            ASSERT_LT(next + 1, blocks.size());
            ASSERT_EQ(blocks[next][0], 0x00);
            ASSERT_EQ(blocks[next][1], 3);  // CODE
            const Bytes& data = blocks[next + 1];
            ASSERT_EQ(data.size() - 2, wordAt(blocks[next], 12));
            machine.load(static_cast<std::uint16_t>(wordAt(blocks[next], 14)),
                         std::span(data).subspan(1, data.size() - 2));
        }
        machine.setSp(0x5EF0);
        machine.set(Z80Machine::Register::iff1, 0);
        machine.setPc(entry);
        while (machine.runUntil(0x0556, 5000) == Z80Machine::Stop::address) {
            ASSERT_LT(next, blocks.size()) << "the loader asks for more blocks than the tape has";
            const Bytes& block = blocks[next++];
            const std::uint16_t af = machine.get(Z80Machine::Register::af);
            EXPECT_EQ(block[0], af >> 8);
            EXPECT_NE(af & 1, 0);  // LOAD, not VERIFY
            ASSERT_EQ(block.size() - 2, machine.get(Z80Machine::Register::de));
            machine.load(machine.get(Z80Machine::Register::ix), std::span(block).subspan(1, block.size() - 2));
            machine.set(Z80Machine::Register::af, static_cast<std::uint16_t>(af | 1));  // loaded
            const std::uint16_t sp = machine.get(Z80Machine::Register::sp);
            machine.setPc(machine.readWord(sp));
            machine.setSp(static_cast<std::uint16_t>(sp + 2));
        }
        EXPECT_EQ(next, blocks.size()) << "blocks left on the tape";
        expectPlaying128(machine, build, frames, std::nullopt, frames.size() + 3);
    }
}

TEST(Player128Fit, NamesHowManyFitAndTakesExactlyThatMany) {
    const std::vector<ChunkImage> frames = noise(90);
    ProgramOptions options;
    options.machine = Machine::spectrum128;
    const ProgramBuild refused = buildProgram(frames, options);
    EXPECT_FALSE(refused.image);
    ASSERT_EQ(refused.framesThatFit, rawFrameCapacity128());
    const std::vector<ChunkImage> fit(frames.begin(),
                                      frames.begin() + static_cast<std::ptrdiff_t>(refused.framesThatFit));
    EXPECT_TRUE(buildProgram(fit, options).image);
    const std::vector<ChunkImage> more(frames.begin(),
                                       frames.begin() + static_cast<std::ptrdiff_t>(refused.framesThatFit + 1));
    EXPECT_FALSE(buildProgram(more, options).image);
}

// Stored as changes too, unpacked, odd counts and even: a still picture of
// noise in which 60 bytes change each frame, at 50 a second.
TEST(Player128Fit, AsChangesNamesHowManyFitAndTakesExactlyThatMany) {
    std::vector<ChunkImage> frames(400, noise(1).front());
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::size_t i = 0; i < 60; ++i)
            frames[f][(f * 37 + i * 13) % ChunkImageSize] = static_cast<std::uint8_t>(f + i);
    ProgramOptions options;
    options.machine = Machine::spectrum128;
    options.fps = 50;
    options.packing = FramePacking::Raw;
    const ProgramBuild refused = buildProgram(frames, options);
    ASSERT_FALSE(refused.image);
    const std::size_t fit = refused.framesThatFit;
    EXPECT_GT(fit, rawFrameCapacity128());
    for (const std::size_t count : {fit - 1, fit, fit + 1}) {
        const ProgramBuild build = buildProgram(std::span(frames).first(count), options);
        EXPECT_EQ(build.image.has_value(), count <= fit) << count;
        if (build.image) {
            EXPECT_EQ(build.interval, 1u);
        }
    }
}

std::size_t formsOf(const ProgramBuild& build, std::initializer_list<FrameForm> forms) {
    std::size_t count = 0;
    for (const FrameForm form : forms) count += build.formCounts[static_cast<std::size_t>(form)];
    return count;
}

std::size_t zx0Records(const ProgramBuild& build) { return formsOf(build, {FrameForm::Zx0, FrameForm::ThreadZx0}); }
std::size_t lz4Records(const ProgramBuild& build) { return formsOf(build, {FrameForm::Lz4, FrameForm::ThreadLz4}); }
std::size_t packedRecords(const ProgramBuild& build) { return zx0Records(build) + lz4Records(build); }

// Packed records, each unpacked from its bank into the buffer at its turn,
// its count (the unpacking's included) within 2 % of the machine's: noise
// whole, the ordered disc whole (an odd count) and as changes, in ZX0 and
// in LZ4.
TEST(Player128Packed, EachFrameIsUnpackedAndShownWholeAtTheStatedRate) {
    struct Case {
        const char* name;
        FramePacking packing;
        std::vector<ChunkImage> frames;
        bool delta;
        int fps;
        ProgramFile file;
        unsigned interval;
    };
    const Case cases[] = {
        {"noise", FramePacking::Zx0, noise(6), false, 16, ProgramFile::Z80, 3},
        {"disc whole", FramePacking::Zx0, discAnimation(7), false, 16, ProgramFile::Sna, 3},
        {"disc changes", FramePacking::Zx0, discAnimation(40), true, 50, ProgramFile::Sna, 1},
        {"lz4 noise", FramePacking::Lz4, noise(4), false, 16, ProgramFile::Sna, 3},
        {"lz4 disc whole", FramePacking::Lz4, discAnimation(7), false, 16, ProgramFile::Z80, 3},
        {"lz4 disc changes", FramePacking::Lz4, discAnimation(40), true, 50, ProgramFile::Z80, 1},
        // 600 changes a frame.
        {"lz4 striped block", FramePacking::Lz4, stripedBlockAnimation(12, 20, 30), true, 25, ProgramFile::Sna, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOptions options;
        options.machine = Machine::spectrum128;
        options.packing = c.packing;
        options.border = 5;
        options.delta = c.delta;
        options.fps = c.fps;
        options.slower = false;
        const ProgramBuild build = buildProgram(c.frames, options);
        ASSERT_TRUE(build.image);
        EXPECT_EQ(build.interval, c.interval);
        EXPECT_EQ(c.packing == FramePacking::Lz4 ? lz4Records(build) : zx0Records(build), build.records.size());
        expectPlayed128(build, c.frames, c.file, std::nullopt, 2 * c.frames.size() + 3,
                        programFileBytes(*build.image, c.file).value());
    }
}

// By default frames are packed only where they do not fit unpacked: the 40
// ordered disc frames are not; that loop played 15 times over is, and
// then more fit than unpacked, the refusal naming exactly how many, and
// they play through every bank, the contended ones too, and loop.
TEST(Player128Packed, PacksOnlyWhereNeededAndNamesHowManyFit) {
    const std::vector<ChunkImage> disc = discAnimation(40);
    ProgramOptions options;
    options.machine = Machine::spectrum128;
    options.border = 5;
    options.fps = 50;
    options.slower = false;
    const ProgramBuild unpacked = buildProgram(disc, options);
    ASSERT_TRUE(unpacked.image);
    EXPECT_EQ(packedRecords(unpacked), 0u);
    std::vector<ChunkImage> long_;
    for (int pass = 0; pass < 15; ++pass) long_.insert(long_.end(), disc.begin(), disc.end());
    options.packing = FramePacking::Raw;
    const std::size_t unpackedFit = buildProgram(long_, options).framesThatFit;
    options.packing.reset();
    const ProgramBuild refused = buildProgram(long_, options);
    ASSERT_FALSE(refused.image);
    const std::size_t fit = refused.framesThatFit;
    EXPECT_GT(fit, unpackedFit + unpackedFit / 2);
    const ProgramBuild taken = buildProgram(std::span(long_).first(fit), options);
    ASSERT_TRUE(taken.image);
    EXPECT_GT(packedRecords(taken), 0u);
    EXPECT_EQ(taken.interval, 1u);
    EXPECT_FALSE(buildProgram(std::span(long_).first(fit + 1), options).image);
    expectPlayed128(taken, std::vector<ChunkImage>(long_.begin(), long_.begin() + static_cast<std::ptrdiff_t>(fit)),
                    ProgramFile::Z80, std::nullopt, fit + 3, programFileBytes(*taken.image, ProgramFile::Z80).value());
}

// Packed by one packer only: the count a refusal names is the count that
// builds, every record in that packing, and one more does not. Noise packs
// to no fewer bytes (as many fit as unpacked, at most); the striped block's
// 600 changes a frame keep 25 a second in LZ4 alone.
TEST(Player128Packed, OnePackingNamesHowManyFitAndTakesExactlyThatMany) {
    struct Case {
        const char* name;
        FramePacking packing;
        std::vector<ChunkImage> frames;
        bool slower;
        std::size_t least, most;
    };
    const Case cases[] = {
        {"zx0 noise", FramePacking::Zx0, noise(80), true, 65, rawFrameCapacity128()},
        {"lz4 noise", FramePacking::Lz4, noise(80), true, 65, rawFrameCapacity128()},
        {"lz4 striped block", FramePacking::Lz4, stripedBlockAnimation(300, 20, 30), false, 120, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOptions options;
        options.machine = Machine::spectrum128;
        options.packing = c.packing;
        options.slower = c.slower;
        const ProgramBuild refused = buildProgram(c.frames, options);
        ASSERT_FALSE(refused.image);
        const std::size_t fit = refused.framesThatFit;
        EXPECT_GE(fit, c.least);
        EXPECT_LE(fit, c.most);
        const ProgramBuild taken = buildProgram(std::span(c.frames).first(fit), options);
        ASSERT_TRUE(taken.image);
        EXPECT_EQ(c.packing == FramePacking::Lz4 ? lz4Records(taken) : zx0Records(taken), taken.records.size());
        EXPECT_FALSE(buildProgram(std::span(c.frames).first(fit + 1), options).image);
    }
}

// Frames that change 864 bytes each from the frame two before (a striped
// block of 24 x 36 bytes crossing a still gradient), 100 of them: too many
// to fit unpacked, and ZX0's unpacking and the draw take more than two TV
// frames. By default LZ4 takes them, each shown whole two TV frames after
// the one before.
TEST(Player128Packed, TheDefaultTakesLz4WhereZx0CannotKeepTheRate) {
    const std::vector<ChunkImage> frames = stripedBlockAnimation(100, 24, 36);
    ProgramOptions options;
    options.machine = Machine::spectrum128;
    options.border = 5;
    options.slower = false;
    options.packing = FramePacking::Raw;
    EXPECT_FALSE(buildProgram(frames, options).image) << "they fit unpacked";
    options.packing = FramePacking::Zx0;
    EXPECT_FALSE(buildProgram(frames, options).image) << "ZX0 keeps 25 a second";
    options.packing.reset();
    const ProgramBuild build = buildProgram(frames, options);
    ASSERT_TRUE(build.image);
    EXPECT_EQ(build.interval, 2u);
    EXPECT_GE(lz4Records(build), 90u);
    expectPlayed128(build, frames, ProgramFile::Z80, std::nullopt, frames.size() + 3,
                    programFileBytes(*build.image, ProgramFile::Z80).value());
}

TEST(Player128Fit, StrictRefusesARateNoWholeFrameKeeps) {
    ProgramOptions options;
    options.machine = Machine::spectrum128;
    options.slower = false;
    options.fps = 25;
    const ProgramBuild build = buildProgram(noise(3), options);
    EXPECT_FALSE(build.image);
    EXPECT_EQ(build.framesThatFit, 0u);
}

}  // namespace
}  // namespace blokaro::test
