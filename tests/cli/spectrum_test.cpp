// Tapes, snapshots and +3DOS files as inputs of every command that reads a
// screen: list, --screen, --screen=all, and damaged files that write nothing.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fixtures.h"
#include "spectrum_fixtures.h"

namespace blokaro::test {
namespace {

// Each expected result comes from running the same command on a plain screen file, so these tests
// hold a container to the output of its screen and not to stored bytes. The tape holds
// patternScreen first and flashingScreen second; the snapshot gives them the other way round.
class CliSpectrum : public ::testing::Test {
protected:
    void SetUp() override {
        tape = folder / "game.tzx";
        // Blocks count from 0 with the header included, so the two screens are blocks 1 and 3, as
        // list must report them. The 50-byte block between them is too short for a screen and must
        // not take a number.
        writeBytes(tape, tapeOf({codeHeader("SCREEN$", 6912), romBlock(0xFF, patternScreen()),
                                 romBlock(0xFF, SpectrumBytes(50, 3)), romBlock(0xFF, flashingScreen())},
                                TapeKind::Tzx));
        SnapshotSpec spec;
        spec.is128 = true;
        spec.page5 = patternScreen();
        spec.page7 = flashingScreen();
        // With the shadow screen shown, page 7 becomes screen 1 and page 5 screen 2, so
        // flashingScreen is the one a command takes from the snapshot without --screen.
        spec.shadowScreen = true;
        snapshot = folder / "shadow.z80";
        writeBytes(snapshot, snapshotOf(spec, SnapshotKind::Z80));
        // These go to a second folder because the damaged-file test compares the whole content of
        // the first one.
        writeBytes(reference / "first.scr", bytesOf(patternScreen()));
        writeBytes(reference / "second.scr", bytesOf(flashingScreen()));
    }

    // What the command writes for a plain screen file, as the reference.
    Bytes referenceOutput(const std::vector<std::string>& arguments, const std::string& screen,
                          const std::string& output) {
        std::vector<std::string> call;
        // Drops --screen=2 and --screen=all alike, since a plain file holds one screen and would
        // refuse the number 2. So {"to-chunk", "--screen=2"} with second.scr runs as to-chunk
        // second.scr out.chk, both in the reference folder.
        for (const std::string& argument : arguments)
            if (argument.rfind("--screen", 0) != 0) call.push_back(argument);
        call.push_back(reference / screen);
        call.push_back(reference / output);
        const CliRun run = runCli(call);
        // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that
        // returns void.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readBytes(reference / output);
    }

    ScratchFolder folder;
    ScratchFolder reference;
    std::string tape;
    std::string snapshot;
};

TEST_F(CliSpectrum, ListNamesEveryScreenWhereItIsAndTheTapesName) {
    // The name has no extension, so the +3DOS file can be known only by its content.
    writeBytes(folder / "disk", plus3DosFile(patternScreen()));
    writeBytes(folder / "noscreen.tap", tapeOf({romBlock(0xFF, SpectrumBytes(50, 3))}, TapeKind::Tap));
    // A line is the number, a tab and the place, then a tab and the name if there is one. Only
    // block 1 directly follows a header, so block 3 ends after its place.
    const struct {
        std::string file;
        std::string out;
    } cases[] = {
        {tape, "1\tblock 1\tSCREEN$\n2\tblock 3\n"},
        {snapshot, "1\tpage 7\n2\tpage 5\n"},
        {folder / "disk", "1\tdata\n"},
        {reference / "first.scr", "1\tscreen file\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli({"list", c.file});
        EXPECT_EQ(run.exitCode, 0) << c.file << run.err;
        EXPECT_EQ(run.out, c.out) << c.file;
    }
    writeBytes(folder / "notes.txt", Bytes(9000, 'a'));
    for (const std::string& file : {folder / "noscreen.tap", folder / "notes.txt"}) {
        const CliRun run = runCli({"list", file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "blokaro-cli: no screen in " + file + "\n");
    }
}

TEST_F(CliSpectrum, EveryCommandReadsTheChosenScreenAsItReadsAScreenFile) {
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        std::string screen;
        // The same name is used in both folders, so that both runs see the same extension; preview
        // chooses its picture format by it.
        std::string output;
    } cases[] = {
        {{"to-chunk"}, tape, "first.scr", "out.chk"},
        {{"to-chunk", "--screen=2"}, tape, "second.scr", "out.chk"},
        {{"to-chunk"}, snapshot, "second.scr", "out.chk"},  // page 7 is shown
        {{"preview", "--screen=2"}, snapshot, "first.scr", "out.png"},
        {{"edit", "--optimize", "--screen=2"}, tape, "second.scr", "out.scr"},
        {{"export", "--layout=linear"}, tape, "first.scr", "out.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.input);
        std::vector<std::string> call = c.arguments;
        call.push_back(c.input);
        call.push_back(folder / c.output);
        const CliRun run = runCli(call);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readBytes(folder / c.output), referenceOutput(c.arguments, c.screen, c.output));
    }
    // The colours of a chunk picture, from the second screen of the tape.
    writeBytes(folder / "pic.chk", bytesOf(patternChunk()));
    // A chunk file has no screens to choose from, so --screen=2 here picks the screen of the
    // --colours-from file. The reference run names second.scr directly and needs no number.
    EXPECT_EQ(
        runCli({"to-screen", "--colours-from=" + tape, "--screen=2", folder / "pic.chk", folder / "c.scr"}).exitCode,
        0);
    EXPECT_EQ(
        runCli({"to-screen", "--colours-from=" + (reference / "second.scr"), folder / "pic.chk", reference / "c.scr"})
            .exitCode,
        0);
    EXPECT_EQ(readBytes(folder / "c.scr"), readBytes(reference / "c.scr"));
}

TEST_F(CliSpectrum, GifAndSplitOfATapeAreThoseOfItsScreen) {
    const CliRun gif = runCli({"gif", "--screen=2", tape});
    EXPECT_EQ(gif.exitCode, 0) << gif.err;
    EXPECT_EQ(gif.err, "");
    ASSERT_EQ(runCli({"gif", reference / "second.scr"}).exitCode, 0);
    // gif takes no output operand and writes beside its input. The tape keeps its extension,
    // giving game.tzx.gif, while second.scr turns into second.gif.
    EXPECT_EQ(readBytes(tape + ".gif"), readBytes(reference / "second.gif"));

    // No --screen is given, so split takes the shown page 7, which is second.scr. The last operand
    // is a base name to which .dat and .atr are added.
    EXPECT_EQ(runCli({"split", snapshot, folder / "parts"}).exitCode, 0);
    ASSERT_EQ(runCli({"split", reference / "second.scr", reference / "parts"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "parts.dat"), readBytes(reference / "parts.dat"));
    EXPECT_EQ(readBytes(folder / "parts.atr"), readBytes(reference / "parts.atr"));

    // A file that is not a screen by its content is refused, not exported as noise.
    writeBytes(folder / "notes.txt", Bytes(9000, 'a'));
    const CliRun text = runCli({"gif", folder / "notes.txt"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.err, "blokaro-cli: " + (folder / "notes.txt") +
                            ": not a screen: neither a screen file (.scr or 6912 bytes) nor a tape, snapshot or +3DOS "
                            "file\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "notes.txt.gif"));
}

TEST_F(CliSpectrum, ScreenAllTakesEveryScreenAsAFrame) {
    // The expected export is the two screens joined without a gap, 2 x 6912 = 13824 bytes in tape
    // order, since the default layout leaves screen bytes as they are.
    Bytes screens = bytesOf(patternScreen());
    const Bytes second = bytesOf(flashingScreen());
    screens.insert(screens.end(), second.begin(), second.end());
    ASSERT_EQ(runCli({"export", "--screen=all", tape, folder / "all.bin"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "all.bin"), screens);

    Bytes chunks = referenceOutput({"to-chunk"}, "first.scr", "1.chk");
    const Bytes chunk2 = referenceOutput({"to-chunk"}, "second.scr", "2.chk");
    chunks.insert(chunks.end(), chunk2.begin(), chunk2.end());
    // With --output-dir the tape is the only operand, and the result takes its name with the new
    // extension: game.tzx gives out/game.chk. The test does not make the folder out beforehand.
    const CliRun batch = runCli({"to-chunk", "--screen=all", "--output-dir=" + (folder / "out"), tape});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(readBytes(folder / "out/game.chk"), chunks);
}

// Read once, to its end: the loads of to-chunk and the recognition of preview.
TEST_F(CliSpectrum, ATapeThroughStandardInputIsReadToItsEnd) {
    const CliRun run = runCli({"to-chunk", "/dev/stdin", folder / "out.chk"}, withStandardInput(tape));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "out.chk"), referenceOutput({"to-chunk"}, "first.scr", "out.chk"));
    // The second screen is the last block of the tape, so this run cannot succeed on a partly read
    // input. The path /dev/stdin also gives no extension to go by.
    const CliRun preview = runCli({"preview", "--screen=2", "/dev/stdin", folder / "out.png"}, withStandardInput(tape));
    EXPECT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_EQ(readBytes(folder / "out.png"), referenceOutput({"preview"}, "second.scr", "out.png"));
}

TEST_F(CliSpectrum, DamagedFilesFailOnOneLineWithTheReasonAndWriteNothing) {
    SpectrumBytes cutTape = readBytes(tape);
    // 5000 bytes end inside the first screen, which alone needs 6912.
    cutTape.resize(5000);
    SpectrumBytes badChecksum = plus3DosFile(patternScreen());
    // Byte 127 is the checksum at the end of the 128-byte +3DOS header. Flipping one bit of it
    // makes a mismatch whatever the right value is, and leaves the screen data untouched.
    badChecksum[127] ^= 0x10;
    SpectrumBytes cutSnapshot = readBytes(snapshot);
    cutSnapshot.resize(cutSnapshot.size() - 1000);
    const struct {
        const char* name;
        SpectrumBytes bytes;
        const char* reason;
    } files[] = {
        {"cut.tzx", cutTape, "damaged TZX tape: "},
        {"bad.p3d", badChecksum, "+3DOS header checksum is "},
        {"cut.z80", cutSnapshot, "damaged Z80 snapshot: "},
    };
    // An output that exists already: to-chunk is pointed at it below, and its 1536 bytes of 7 must
    // survive the failed run.
    writeBytes(folder / "old.chk", Bytes(1536, 7));
    for (const auto& file : files) {
        const std::string input = folder / file.name;
        writeBytes(input, file.bytes);
        const std::vector<std::vector<std::string>> calls = {
            {"to-chunk", input, folder / "old.chk"},
            {"preview", input, folder / "new.png"},
            {"gif", input},
            {"export", input, folder / "new.asm"},
            {"list", input},
            {"split", input, folder / "new"},
        };
        for (const auto& call : calls) {
            const CliRun run = runCli(call);
            EXPECT_EQ(run.exitCode, 1) << call.front() << " " << file.name;
            const std::string prefix = "blokaro-cli: " + input + ": ";
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // rest of the reason is left open.
            EXPECT_EQ(run.err.rfind(prefix + file.reason, 0), 0u) << run.err;
            // The first newline must be the last character, which means exactly one line. On empty
            // text both sides would be npos and agree, so it is the prefix test above that rules
            // out a silent failure.
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        }
    }
    EXPECT_EQ(readBytes(folder / "old.chk"), Bytes(1536, 7));
    // The full listing catches whatever a failed command leaves behind, such as new.png, new.asm,
    // the parts of split or a .gif beside the input.
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bad.p3d", "cut.tzx", "cut.z80", "game.tzx", "old.chk", "shadow.z80"}));
}

TEST_F(CliSpectrum, ScreenChoicesThatCannotBeMet) {
    // Status 2 is for a choice that is wrong from the command line alone; status 1 is for one that
    // fails only once the file is read and its screens are counted.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string firstLine;
    } cases[] = {
        {{"to-chunk", "--screen=0", tape, folder / "o.chk"},
         2,
         "blokaro-cli to-chunk: --screen must be a number from 1 or 'all': '0'"},
        {{"preview", "--screen=all", tape, folder / "o.png"},
         2,
         "blokaro-cli preview: --screen=all needs a command that takes several screens (to-chunk, edit, export)"},
        {{"to-chunk", "--screen=3", tape, folder / "o.chk"},
         1,
         "blokaro-cli: " + tape + ": no screen 3: the TZX tape holds 2 screens"},
        {{"to-chunk", "--screen=2", reference / "first.scr", folder / "o.chk"},
         1,
         "blokaro-cli: " + (reference / "first.scr") + ": no screen 2: a screen file holds one"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.firstLine;
        // Only the first line is compared, because a usage error goes on with the usage text.
        // Without a newline, find gives npos and substr keeps the whole text.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
        EXPECT_FALSE(std::filesystem::exists(folder / "o.chk"));
    }
}

}  // namespace
}  // namespace blokaro::test
