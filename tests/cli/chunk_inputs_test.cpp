// Where chunk pictures are read: a picture, tape or snapshot is refused
// naming the command that reads it, to-screen and export take --frames
// (with all), program takes any number of frames and its colours as every
// command takes them.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fixtures.h"
#include "model/chunk.h"
#include "spectrum_fixtures.h"

namespace blokaro::test {
namespace {

// The level, from 0 to 15, goes in both halves of every byte: 3 gives 0x33. The shift binds
// tighter than the or.
ChunkImage levelChunk(int level) {
    ChunkImage chunk;
    chunk.fill(static_cast<std::uint8_t>(level | level << 4));
    return chunk;
}

// Frames lie end to end with no header or count, so their number follows from the length alone:
// three make 4608 bytes.
Bytes framesOf(const std::vector<ChunkImage>& chunks) {
    Bytes bytes;
    for (const ChunkImage& chunk : chunks) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return bytes;
}

class CliChunkInputs : public ::testing::Test {
protected:
    void SetUp() override {
        // Frame 0 is the pattern, 1 and 2 are flat levels; --frames counts from 0.
        writeBytes(three, framesOf({patternChunk(), levelChunk(3), levelChunk(9)}));
        // Only the first screen has a header block. The second is data alone and still counts as
        // screen 2 for --screen=N, which the colours test relies on.
        writeBytes(tape, tapeOf({codeHeader("SCREEN$", 6912), romBlock(0xFF, patternScreen()),
                                 romBlock(0xFF, flashingScreen())},
                                TapeKind::Tzx));
    }

    // The screen to-screen writes for one chunk picture.
    Bytes screenOf(const ChunkImage& chunk, const std::vector<std::string>& options = {}) {
        // Each call overwrites one.chk and one.scr, which is why the bytes are returned and not a
        // path.
        writeBytes(folder / "one.chk", bytesOf(chunk));
        std::vector<std::string> call{"to-screen"};
        call.insert(call.end(), options.begin(), options.end());
        call.insert(call.end(), {folder / "one.chk", folder / "one.scr"});
        const CliRun run = runCli(call);
        // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readBytes(folder / "one.scr");
    }

    // Must stay before three and tape, whose initialisers use it: members are set up in the order
    // declared.
    ScratchFolder folder;
    const std::string three = folder / "three.chk";
    const std::string tape = folder / "game.tzx";
};

TEST_F(CliChunkInputs, APictureTapeOrSnapshotIsRefusedNamingWhatReadsIt) {
    writeBytes(folder / "a.png", exportedBytes(PreviewImage{}, RasterFormat::Png));
    SnapshotFixture fixture;
    fixture.page5 = patternScreen();
    writeBytes(folder / "game.z80", snapshotOf(fixture, SnapshotKind::Z80));
    const std::string toImport = "picture, not a chunk picture; import converts pictures into chunk pictures\n";
    const std::string toChunk = ", not a chunk picture; to-chunk --screen=N converts its screens (see list)\n";
    const struct {
        std::vector<std::string> call;
        std::string err;
    } cases[] = {
        {{"to-screen", folder / "a.png", folder / "out.scr"}, folder / "a.png" + ": a PNG " + toImport},
        {{"to-screen", tape, folder / "out.scr"}, tape + ": a TZX tape" + toChunk},
        {{"to-screen", folder / "game.z80", folder / "out.scr"}, folder / "game.z80" + ": a Z80 snapshot" + toChunk},
        {{"to-screen", "--frames=all", tape, folder / "out.scr"}, tape + ": a TZX tape" + toChunk},
        {{"program", folder / "a.png", folder / "out.tap"}, folder / "a.png" + ": a PNG " + toImport},
        {{"program", tape, folder / "out.tap"}, tape + ": a TZX tape" + toChunk},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.call);
        EXPECT_EQ(run.exitCode, 1) << c.call[0];
        // The whole error output is compared, so nothing may follow the refusal, such as a usage
        // text.
        EXPECT_EQ(run.err, "blokaro-cli: " + c.err);
    }
    // Just the inputs: no refused call may leave an out.scr or out.tap.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.png", "game.tzx", "game.z80", "three.chk"}));
}

TEST_F(CliChunkInputs, ToScreenWritesTheScreensOfTheFramesNamed) {
    // The expected screens come from one-frame inputs, so the cases below check which frames are
    // taken and in what order, not the conversion itself.
    const Bytes first = screenOf(patternChunk());
    const Bytes second = screenOf(levelChunk(3));
    const Bytes third = screenOf(levelChunk(9));
    // Without --frames, to-screen takes frame 0 alone, unlike export and program, which take all.
    const struct {
        std::vector<std::string> options;
        std::vector<const Bytes*> screens;
    } cases[] = {
        {{}, {&first}},
        {{"--frames=1"}, {&second}},
        {{"--frames=1-2"}, {&second, &third}},
        {{"--frames=all"}, {&first, &second, &third}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> call{"to-screen"};
        call.insert(call.end(), c.options.begin(), c.options.end());
        call.insert(call.end(), {three, folder / "out.scr"});
        const CliRun run = runCli(call);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        Bytes expected;
        // Several screens go end to end into one file: --frames=1-2 gives 2 * 6912 = 13824 bytes.
        for (const Bytes* screen : c.screens) expected.insert(expected.end(), screen->begin(), screen->end());
        EXPECT_EQ(readBytes(folder / "out.scr"), expected) << (c.options.empty() ? "" : c.options[0]);
    }
    // A range past the frames is a usage error naming their count; a part frame the input's failure.
    const CliRun past = runCli({"to-screen", "--frames=2-3", three, folder / "past.scr"});
    // Frame 2 exists and frame 3 does not; the range is refused as a whole, not cut to fit.
    EXPECT_EQ(past.exitCode, 2);
    // Only the first line is compared, as more text may follow a usage error.
    EXPECT_EQ(past.err.substr(0, past.err.find('\n')),
              "blokaro-cli to-screen: --frames=2-3 is out of range: INPUT holds 3 frames (0-2)");
    writeBytes(folder / "part.chk", Bytes(ChunkImageSize + 5, 1));
    const CliRun part = runCli({"to-screen", "--frames=all", folder / "part.chk", folder / "part.scr"});
    EXPECT_EQ(part.exitCode, 1);
    EXPECT_EQ(part.err,
              "blokaro-cli: " + folder / "part.chk" + ": 1541 bytes, not a whole number of 1536-byte chunk frames\n");
    // The batch form takes --frames for every input.
    const CliRun batch = runCli({"to-screen", "--frames=all", "--output-dir=" + folder / "out", three});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(readBytes(folder / "out/three.scr").size(), 3 * ScreenImageSize);
}

TEST_F(CliChunkInputs, ExportFramesAllIsEveryFrame) {
    ASSERT_EQ(runCli({"export", three, folder / "every.bin"}).exitCode, 0);
    const CliRun run = runCli({"export", "--frames=all", three, folder / "all.bin"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "all.bin"), readBytes(folder / "every.bin"));
    // Two equally short files would match as well, so the size is checked too: 3 * 1536 = 4608
    // bytes.
    EXPECT_EQ(readBytes(folder / "all.bin").size(), 3 * ChunkImageSize);
}

// The limit is the memory the frames taken need, not a count of INPUT's frames.
TEST_F(CliChunkInputs, ProgramTakesAnyNumberOfFramesThatFitInMemory) {
    std::vector<ChunkImage> many(1100, levelChunk(5));
    // The same picture as frame 0 of three.chk, so the tapes made from each can be compared.
    many[700] = patternChunk();
    writeBytes(folder / "many.chk", framesOf(many));
    // All 1100 frames are 1689600 bytes, far over 48K, yet the one frame taken fits.
    CliRun run = runCli({"program", "--frames=700", folder / "many.chk", folder / "one.tap"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(runCli({"program", "--frames=0", three, folder / "first.tap"}).exitCode, 0);
    // Equal tapes show that neither the frame's number nor the input's name or length gets into
    // the program.
    EXPECT_EQ(readBytes(folder / "one.tap"), readBytes(folder / "first.tap"));
    // Still frames pack into a few bytes each: far more than raw fit.
    run = runCli({"program", "--frames=0-99", folder / "many.chk", folder / "still.tap"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // 100 * 1536 / 20 = 7680 bytes, a twentieth of the 153600 that these equal frames take raw.
    EXPECT_LT(readBytes(folder / "still.tap").size(), 100 * ChunkImageSize / 20);
    // Frames that differ do not: the error says how many fit.
    std::vector<ChunkImage> busy(1100);
    // Bits 24 to 31 of the product become the byte, so neighbouring bytes and frames differ and
    // pack badly. With b = 0 and i = 1 the product is 0x9E3779B1, giving 0x9E; with i = 0 it gives
    // 0.
    for (std::size_t i = 0; i < busy.size(); ++i)
        for (std::size_t b = 0; b < ChunkImageSize; ++b)
            busy[i][b] = static_cast<std::uint8_t>((b * 7 + i) * 2654435761u >> 24);
    writeBytes(folder / "busy.chk", framesOf(busy));
    run = runCli({"program", folder / "busy.chk", folder / "busy.tap"});
    EXPECT_EQ(run.exitCode, 1);
    // The text after the colon is not compared.
    EXPECT_NE(run.err.find("1100 frames do not fit in 48K at 25 frames a second (every 2 TV frames) or slower: "),
              std::string::npos)
        << run.err;
    // The line break inside the text is part of the check: wrapping the help differently fails it.
    const CliRun help = runCli({"program", "--help"});
    EXPECT_NE(help.out.find("The frames taken (all, or those\n--frames names) must fit in the machine's memory"),
              std::string::npos);
}

// program --colours-from reads its screen as to-screen does: a tape's with --screen=N.
TEST_F(CliChunkInputs, ProgramTakesItsColoursAsEveryCommandDoes) {
    // The same screen as the tape's second block, so both sources must give the same colours.
    writeBytes(folder / "second.scr", bytesOf(flashingScreen()));
    ASSERT_EQ(runCli({"program", "--colours-from=" + folder / "second.scr", three, folder / "plain.tap"}).exitCode, 0);
    const CliRun run = runCli({"program", "--colours-from=" + tape, "--screen=2", three, folder / "from-tape.tap"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "from-tape.tap"), readBytes(folder / "plain.tap"));
    // screenOf returns the bytes themselves, so two calls can reuse the same files and still be
    // compared.
    EXPECT_EQ(screenOf(patternChunk(), {"--colours-from=" + tape, "--screen=2"}),
              screenOf(patternChunk(), {"--colours-from=" + folder / "second.scr"}));
}

// edit over its own tape: the OUTPUT is the input, which is what is wrong.
TEST_F(CliChunkInputs, EditOverItsOwnTapeSaysThatItIsTheInput) {
    const std::string good = folder / "good.tap";
    writeBytes(good, tapeOf({codeHeader("SCREEN$", 6912), romBlock(0xFF, patternScreen())}, TapeKind::Tap));
    const Bytes before = readBytes(good);
    // The refusal has to come before OUTPUT is opened: opening it for writing would empty the tape
    // before it was read.
    const CliRun run = runCli({"edit", "--invert", good, good});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "blokaro-cli edit: OUTPUT '" + good + "' is the input '" + good + "'; it would be destroyed");
    EXPECT_EQ(readBytes(good), before);
}

}  // namespace
}  // namespace blokaro::test
