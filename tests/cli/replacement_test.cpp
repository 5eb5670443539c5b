// No command replaces a file of another kind unasked: an existing OUTPUT
// that is a picture, tape, snapshot or +3DOS file by its content is refused
// (exit 2, one line, the file kept) unless --force is given, by every command
// that writes and in the batch form; the same kind may be written again.
// And pictures whose first bytes fit a Z80 header are still pictures.
#include <filesystem>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fixtures.h"
#include "spectrum_fixtures.h"

namespace blokaro::test {
namespace {

class CliReplacement : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(screen, bytesOf(patternScreen()));
        writeBytes(chunk, bytesOf(patternChunk()));
        writeBytes(png, exportedBytes(PreviewImage{}, RasterFormat::Png));
        // A real snapshot and tape, as program writes them, and a game's.
        ASSERT_EQ(runCli({"program", chunk, programSnapshot}).exitCode, 0);
        ASSERT_EQ(runCli({"program", chunk, programTape}).exitCode, 0);
        SnapshotFixture game;
        game.page5 = patternScreen();
        writeBytes(gameSnapshot, snapshotOf(game, SnapshotKind::Z80));
        writeBytes(gameTape, tapeOf({codeHeader("SCREEN$", 6912), romBlock(0xFF, patternScreen())}, TapeKind::Tap));
    }

    // Runs the call, expects the refusal of output and the file unchanged.
    void expectRefused(const std::vector<std::string>& call, const std::string& output, const std::string& reason) {
        const Bytes before = readBytes(output);
        const CliRun run = runCli(call);
        EXPECT_EQ(run.exitCode, 2) << call[0] << " " << output;
        EXPECT_EQ(run.err, "blokaro-cli " + call[0] + ": OUTPUT '" + output + "' is " + reason +
                               "; give --force to replace it\n");
        EXPECT_EQ(readBytes(output), before) << output;
    }

    ScratchFolder folder;
    const std::string screen = folder / "s.scr";
    const std::string chunk = folder / "c.chk";
    const std::string png = folder / "p.png";
    const std::string programSnapshot = folder / "played.z80";
    const std::string programTape = folder / "played.tap";
    const std::string gameSnapshot = folder / "game.z80";
    const std::string gameTape = folder / "game.tap";
};

// export's OUTPUT .z80 is assembler source, program's a snapshot: the
// content, not the name, says what an existing file is.
TEST_F(CliReplacement, EveryCommandRefusesAnOutputOfAnotherKindUnlessForced) {
    writeBytes(folder / "old.dat", exportedBytes(PreviewImage{}, RasterFormat::Bmp));
    writeBytes(folder / "s.gif", exportedBytes(PreviewImage{}, RasterFormat::Png));
    writeBytes(folder / "photo.png", exportedBytes(PreviewImage{}, RasterFormat::Jpeg));
    writeBytes(folder / "tape.png", readBytes(gameTape));
    writeBytes(folder / "tape.z80", readBytes(gameTape));
    writeBytes(folder / "picture", readBytes(png));
    writeBytes(folder / "bare", bytesOf(patternScreen()));  // a screen by its size
    const std::string gameDisk = folder / "disk";
    writeBytes(gameDisk, plus3DosFile(patternScreen()));
    const struct {
        std::vector<std::string> call;  // OUTPUT last, or named by output
        std::string output;
        std::string reason;
    } cases[] = {
        {{"export", chunk, programSnapshot}, programSnapshot, "a Z80 snapshot and this writes assembler or C source"},
        {{"export", chunk, folder / "tape.z80"},
         folder / "tape.z80",
         "a TAP tape and this writes assembler or C source"},
        {{"export", chunk, folder / "p.bin"}, folder / "p.bin", "a PNG picture and this writes raw bytes"},
        {{"to-chunk", screen, folder / "bare"}, folder / "bare", "a screen and this writes chunk pictures"},
        {{"to-screen", chunk, folder / "picture"}, folder / "picture", "a PNG picture and this writes screens"},
        {{"to-screen", chunk, gameDisk}, gameDisk, "a +3DOS file and this writes screens"},
        {{"edit", "--invert", chunk, folder / "bare"}, folder / "bare", "a screen and this writes chunk pictures"},
        {{"preview", screen, folder / "photo.png"},
         folder / "photo.png",
         "a JPEG picture and this writes a PNG picture"},
        {{"gif", screen}, folder / "s.gif", "a PNG picture and this writes a GIF picture"},
        {{"split", screen, folder / "old"}, folder / "old.dat", "a BMP picture and this writes raw bytes"},
        {{"program", chunk, gameSnapshot}, gameSnapshot, "a Z80 snapshot that program did not write"},
        {{"program", chunk, gameTape}, gameTape, "a TAP tape that program did not write"},
        {{"import", png, folder / "tape.png"}, folder / "tape.png", "a TAP tape and this writes a PNG picture"},
    };
    for (const auto& c : cases) {
        writeBytes(folder / "p.bin", readBytes(png));
        const Bytes before = readBytes(c.output);
        expectRefused(c.call, c.output, c.reason);
        // --force lets it go, as asked.
        std::vector<std::string> forced = c.call;
        forced.insert(forced.begin() + 1, "--force");
        const CliRun run = runCli(forced);
        EXPECT_EQ(run.exitCode, 0) << c.call[0] << ": " << run.err;
        EXPECT_NE(readBytes(c.output), before) << c.output;
        writeBytes(c.output, before);  // for the next case
    }
}

// The same kind again is what a second run of a command writes.
TEST_F(CliReplacement, TheSameKindMayBeWrittenAgain) {
    writeBytes(folder / "out.asm", {'o', 'l', 'd'});
    writeBytes(folder / "frame.bin", bytesOf(patternChunk()));  // a raw frame is a bare chunk picture
    const std::vector<std::vector<std::string>> calls{
        {"program", chunk, programSnapshot},
        {"program", chunk, programTape},
        {"program", "--colours-from=" + screen, chunk, folder / "coloured.tap"},
        {"program", "--colours-from=" + screen, chunk, folder / "coloured.tap"},
        {"program", chunk, folder / "played.sna"},
        {"program", chunk, folder / "played.sna"},
        {"program", "--machine=128", chunk, folder / "played128.sna"},
        {"program", "--machine=128", chunk, folder / "played128.sna"},
        {"program", "--machine=128", chunk, folder / "played128.z80"},
        {"program", "--machine=128", chunk, folder / "played128.z80"},
        {"program", "--machine=128", chunk, folder / "played128.tap"},
        {"program", "--machine=128", chunk, folder / "played128.tap"},
        {"program", chunk, folder / "played128.tap"},  // a program over a program, of another machine
        {"preview", screen, png},
        {"to-chunk", screen, chunk},
        {"to-screen", chunk, screen},
        {"export", chunk, folder / "out.asm"},
        {"export", chunk, folder / "frame.bin"},
        {"export", "--layout=patterns", folder / "out.asm"},
    };
    for (const auto& call : calls) {
        const CliRun run = runCli(call);
        EXPECT_EQ(run.exitCode, 0) << call[0] << " " << call.back() << ": " << run.err;
    }
}

// An OUTPUT that is also the INPUT stays refused with --force.
TEST_F(CliReplacement, AnOutputThatIsTheInputIsRefusedEvenWhenForced) {
    const std::string tape = folder / "tape";
    writeBytes(tape, readBytes(gameTape));
    const CliRun run = runCli({"edit", "--force", "--invert-all", tape, tape});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "blokaro-cli edit: OUTPUT '" + tape + "' is the input '" + tape + "'; it would be destroyed\n");
    EXPECT_EQ(readBytes(tape), readBytes(gameTape));
}

// In the batch form every output is looked at before anything is written.
TEST_F(CliReplacement, ABatchIsRefusedBeforeItWritesAnything) {
    const std::string out = folder / "out";
    std::filesystem::create_directory(out);
    writeBytes(folder / "t.scr", bytesOf(flashingScreen()));
    writeBytes(out + "/t.chk", readBytes(png));
    const CliRun run = runCli({"to-chunk", "--output-dir=" + out, screen, folder / "t.scr"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "blokaro-cli to-chunk: OUTPUT '" + out +
                           "/t.chk' is a PNG picture and this writes chunk pictures; give --force to replace it\n");
    EXPECT_EQ(entriesIn(out), std::vector<std::string>{"t.chk"});
    const CliRun forced = runCli({"to-chunk", "--force", "--output-dir=" + out, screen, folder / "t.scr"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(readBytes(out + "/t.chk").size(), ChunkImageSize);
}

// A chunk picture or screen whose first bytes happen to fit a compressed
// version 1 Z80 header is the picture its name or size says.
TEST_F(CliReplacement, APictureWhoseHeaderFitsAZ80SnapshotIsAPicture) {
    const Bytes fittingChunk = pictureFittingZ80Header(ChunkImageSize);
    const Bytes fittingScreen = pictureFittingZ80Header(ScreenImageSize);
    writeBytes(folder / "frame.chk", fittingChunk);
    writeBytes(folder / "frame", fittingChunk);
    writeBytes(folder / "view", fittingScreen);
    for (const std::vector<std::string>& call : {
             std::vector<std::string>{"to-chunk", screen, folder / "frame.chk"},
             {"to-chunk", screen, folder / "frame"},
             {"to-screen", chunk, folder / "view"},
         }) {
        const CliRun run = runCli(call);
        EXPECT_EQ(run.exitCode, 0) << call.back() << ": " << run.err;
        writeBytes(folder / "frame", fittingChunk);
    }
    // Read as a chunk picture, not a "damaged Z80 snapshot"; nor one whose
    // first bytes make it a TAP of one block that fills the file.
    Bytes tapeLike = bytesOf(patternChunk());
    tapeLike[0] = 0xFE;  // a block of 1534 bytes, flag 255
    tapeLike[1] = 0x05;
    tapeLike[2] = 0xFF;
    writeBytes(folder / "tapelike", tapeLike);
    for (const Bytes& picture : {fittingChunk, tapeLike}) {
        writeBytes(folder / "frame", picture);
        const CliRun exported = runCli({"export", "--layout=packed", folder / "frame", folder / "frame.bin"});
        EXPECT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_EQ(readBytes(folder / "frame.bin"), picture);
    }
    EXPECT_EQ(runCli({"to-chunk", screen, folder / "tapelike"}).exitCode, 0);
    const CliRun listed = runCli({"list", folder / "view"});
    EXPECT_EQ(listed.out, "1\tscreen file\n");
    writeBytes(folder / "view.png", {});
    const CliRun previewed = runCli({"preview", folder / "view", folder / "view.png"});
    EXPECT_EQ(previewed.exitCode, 0) << previewed.err;
}

}  // namespace
}  // namespace blokaro::test
