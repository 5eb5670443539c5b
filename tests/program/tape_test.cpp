// The tape as a Spectrum reads it: libspectrum gives its blocks back, each
// with its flag and checksum; the BASIC loader is the tokenised line that
// loads the blocks and runs the code; and the code block, loaded where its
// header says and started where the loader says, plays the frames.
#include <libspectrum.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "program/program_image.h"
#include "program/program_writers.h"
#include "support/z80_machine.h"
#include "z80/chunk_player_code.h"

namespace blokaro::test {
namespace {

namespace player = z80::chunk_player_code_symbols;

using Bytes = std::vector<std::uint8_t>;

// Appends the tape's blocks to `blocks`, in tape order; the return value is just a copy of the
// input file. The bytes are copied out because the tape, which owns them, is freed on return.
Bytes tapeBlocksData(const Bytes& file, std::vector<Bytes>& blocks) {
    if (libspectrum_init() != LIBSPECTRUM_ERROR_NONE) throw std::runtime_error("libspectrum_init");
    const std::unique_ptr<libspectrum_tape, decltype(&libspectrum_tape_free)> tape(libspectrum_tape_alloc(),
                                                                                   libspectrum_tape_free);
    EXPECT_EQ(libspectrum_tape_read(tape.get(), file.data(), file.size(), LIBSPECTRUM_ID_TAPE_TAP, nullptr),
              LIBSPECTRUM_ERROR_NONE);
    libspectrum_tape_iterator iterator = nullptr;
    for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&iterator, tape.get()); block != nullptr;
         block = libspectrum_tape_iterator_next(&iterator)) {
        EXPECT_EQ(libspectrum_tape_block_type(block), LIBSPECTRUM_TAPE_BLOCK_ROM);
        const libspectrum_byte* data = libspectrum_tape_block_data(block);
        // The data includes the flag byte in front and the checksum at the end, so a block is two
        // bytes longer than its payload.
        blocks.emplace_back(data, data + libspectrum_tape_block_data_length(block));
    }
    return file;
}

std::uint8_t xorOf(const Bytes& bytes) {
    std::uint8_t value = 0;
    for (const std::uint8_t byte : bytes) value ^= byte;
    return value;
}

// Low byte first: 00h 5Fh gives 5F00h, which is 24320. Both at and at + 1 must lie inside the
// block.
unsigned word(const Bytes& bytes, std::size_t at) { return bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8; }

// What the parameters mean depends on the type: for a program (0) the autostart line and the
// length without variables, for code (3) parameter1 is the load address.
struct Header {
    int type;
    std::string name;
    unsigned length, parameter1, parameter2;
};

// Byte 0 is the flag, so the header's own fields start at 1: type, ten characters of name, then
// three words at 12, 14 and 16. With the checksum at 18 that makes 19 bytes.
Header headerOf(const Bytes& block) {
    return {block[1], std::string(block.begin() + 2, block.begin() + 12), word(block, 12), word(block, 14),
            word(block, 16)};
}

// 10 CLEAR VAL "24319": LOAD ""CODE : LOAD ""CODE : [LOAD ""CODE :] RANDOMIZE USR VAL "64000",
// as the ROM keeps it.
Bytes expectedLoader(bool attributeBlock) {
    // CLEAR 24319 puts RAMTOP just below 24320, where the frames load, so BASIC's stack stays out
    // of them.
    const std::string clear = "\xFD\xB0\"24319\":";
    const std::string load = "\xEF\"\"\xAF:";
    const std::string run = "\xF9\xC0\xB0\"64000\"\x0D";
    const std::string text = clear + load + load + (attributeBlock ? load : "") + run;
    // A BASIC line starts with its number, high byte first, and its length, low byte first. The
    // length counts the final 0Dh but not these four bytes: 31 without the attribute block, 36
    // with it. Both fit in the one byte set here.
    Bytes line(text.size() + 4);
    line[1] = 0x0A;
    line[2] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), line.begin() + 4);
    return line;
}

// The parameter says whether the program carries attributes, and so a fourth header and data pair
// on the tape.
class TapeTest : public ::testing::TestWithParam<bool> {};

TEST_P(TapeTest, ReadsBackAsALoaderAndBlocksWhoseCodePlays) {
    const bool colours = GetParam();
    // Ten frames of noise, every byte changing: at 25 a second even while
    // BASIC holds 5B00h-5EFFh during the load.
    std::vector<ChunkImage> frames(10);
    std::uint32_t seed = 1;
    for (ChunkImage& frame : frames)
        for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    ProgramOptions options;
    if (colours) options.attributes = std::array<std::uint8_t, ScreenAttributeCount>{};
    if (colours) (*options.attributes).fill(0x16);
    const ProgramBuild build = buildProgram(frames, options);
    ASSERT_TRUE(build.image);
    EXPECT_EQ(build.interval, 2u);

    std::vector<Bytes> blocks;
    tapeBlocksData(programFileBytes(*build.image, ProgramFile::Tap).value(), blocks);
    // Loader, frames and player make three pairs of header and data, and the attributes a fourth.
    ASSERT_EQ(blocks.size(), colours ? 8u : 6u);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        EXPECT_EQ(blocks[b][0], b % 2 == 0 ? 0x00 : 0xFF);  // header, data, header, data...
        EXPECT_EQ(xorOf(blocks[b]), 0) << "the checksum makes the XOR of the whole block 0";
        if (b % 2 == 0) {
            ASSERT_EQ(blocks[b].size(), 19u);
            // The header's length leaves out the flag and checksum that the data block carries.
            EXPECT_EQ(headerOf(blocks[b]).length, blocks[b + 1].size() - 2);
        }
    }
    const Header program = headerOf(blocks[0]);
    EXPECT_EQ(program.type, 0);
    EXPECT_EQ(program.name, "blokaro   ");
    EXPECT_EQ(program.parameter1, 10u) << "autostart line";
    EXPECT_EQ(program.parameter2, program.length) << "no variables";
    const Bytes loader(blocks[1].begin() + 1, blocks[1].end() - 1);
    EXPECT_EQ(loader, expectedLoader(colours));

    const Header framesBlock = headerOf(blocks[2]);
    EXPECT_EQ(framesBlock.type, 3);
    EXPECT_EQ(framesBlock.name, "frames    ");
    EXPECT_EQ(framesBlock.parameter1, 24320u);
    EXPECT_EQ(framesBlock.length, build.image->framesEnd - 24320u);
    EXPECT_LE(build.image->framesEnd, player::player_routines) << "the thread's routines are made above the frames";
    const Header code = headerOf(blocks[4]);
    EXPECT_EQ(code.type, 3);
    EXPECT_EQ(code.name, "player    ");
    // The block loads at 63488 and the loader calls 64000, so the entry point lies 512 bytes into
    // it.
    EXPECT_EQ(code.parameter1, 63488u);
    EXPECT_EQ(code.parameter1 + code.length, build.image->codeEnd);

    // LOAD ""CODE puts each block where its header says; the loader then runs 64000.
    Z80Machine machine;
    // Contention slows access to the screen's RAM as on the real machine, so the check of the rate
    // below includes that cost.
    machine.setContended(true);
    // Starts at block 2 because the BASIC loader is not run: its LOADs are done here and its USR
    // by setPc below. The subspan strips flag and checksum.
    for (std::size_t b = 2; b < blocks.size(); b += 2)
        machine.load(static_cast<std::uint16_t>(headerOf(blocks[b]).parameter1),
                     std::span<const std::uint8_t>(blocks[b + 1]).subspan(1, blocks[b + 1].size() - 2));
    if (colours) {
        const Header attributes = headerOf(blocks[6]);
        EXPECT_EQ(attributes.parameter1, 22528u);
        EXPECT_EQ(attributes.length, 768u);
    }
    // The stack goes where CLEAR 24319 allows it, under 5F00h, where the frames begin.
    machine.setSp(0x5E00);
    machine.setPc(64000);
    std::uint64_t lastShown = 0;
    // Twelve pictures from ten frames: the last two show that playing wraps round to frames 0 and
    // 1, and at the same rate.
    for (std::size_t shown = 0; shown < 12; ++shown) {
        // The limit of 30 TV frames ends the test if the player never reaches the address.
        ASSERT_EQ(machine.runUntil(player::frame_drawn, 30 * Z80Machine::frameTStates), Z80Machine::Stop::address);
        const std::uint64_t tv = Z80Machine::frameOf(machine.tstates());
        if (shown > 0) {
            EXPECT_EQ(tv - lastShown, 2u) << shown;
        }
        lastShown = tv;
        ScreenImage expected{};
        chunkToScreenBitmap(frames[shown % frames.size()], expected.data());
        std::fill(expected.begin() + ScreenBitmapSize, expected.end(), colours ? 0x16 : DefaultAttribute);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), machine.memory().begin() + 0x4000)) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutColours, TapeTest, ::testing::Bool());

}  // namespace
}  // namespace blokaro::test
