// Tapes, snapshots and +3DOS files as inputs of every command that reads a
// screen: list, --screen, --screen=all, and damaged files that write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_runner.h"
#include "fixtures.h"
#include "spectrum_fixtures.h"
#include "spectrum_readers/tape_blocks.h"

namespace blokaro::test {
namespace {

// Tape and snapshot hold the same two screens, and reference holds them as plain files. The
// commands' results are compared with those from the plain files. Keeping the references in a
// second folder leaves the listing of the first free for checks that nothing was written.
class CliSpectrum : public ::testing::Test {
protected:
    void SetUp() override {
        tape = folder / "game.tzx";
        // Blocks count from 0: header, pattern screen, a 50-byte block that is no screen, flashing
        // screen. Screens count from 1, so screen 1 is block 1 and screen 2 is block 3. The header
        // names just the block that follows it.
        writeBytes(tape, tapeOf({codeHeader("SCREEN$", 6912), romBlock(0xFF, patternScreen()),
                                 romBlock(0xFF, SpectrumBytes(50, 3)), romBlock(0xFF, flashingScreen())},
                                TapeKind::Tzx));
        // With the shadow screen on, page 7 is the one shown and is listed first. Screen 1 of the
        // snapshot is therefore the flashing screen and screen 2 the pattern, the reverse of the
        // tape.
        SnapshotFixture fixture;
        fixture.is128 = true;
        fixture.page5 = patternScreen();
        fixture.page7 = flashingScreen();
        fixture.shadowScreen = true;
        snapshot = folder / "shadow.z80";
        writeBytes(snapshot, snapshotOf(fixture, SnapshotKind::Z80));
        writeBytes(reference / "first.scr", bytesOf(patternScreen()));
        writeBytes(reference / "second.scr", bytesOf(flashingScreen()));
    }

    // What the command writes for a plain screen file, as the reference.
    Bytes referenceOutput(const std::vector<std::string>& arguments, const std::string& screen,
                          const std::string& output) {
        // Arguments starting with --screen are dropped, because the reference file holds one
        // screen and a choice such as 2 would fail on it. The option has to be passed as one word:
        // from "--screen", "2" the 2 would stay behind as an operand.
        std::vector<std::string> call;
        for (const std::string& argument : arguments)
            if (argument.rfind("--screen", 0) != 0) call.push_back(argument);
        call.push_back(reference / screen);
        // Callers pass the output name they gave the command under test, since its extension
        // selects the format.
        call.push_back(reference / output);
        const CliRun run = runCli(call);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readBytes(reference / output);
    }

    ScratchFolder folder;
    ScratchFolder reference;
    std::string tape;
    std::string snapshot;
};

// Written back bare, a tape's, snapshot's or +3DOS file's screens would lose
// the rest of it: edit refuses OUTPUT == INPUT for them, by name or by content.
TEST_F(CliSpectrum, EditOverATapeSnapshotOrPlus3FileIsRefusedAndLeavesIt) {
    // disk.scr has the name of a plain screen but a +3DOS header inside, "tape" has no extension
    // to go by, and the link has another name than the file it leads to.
    writeBytes(folder / "disk.scr", plus3DosFile(patternScreen()));
    writeBytes(folder / "tape", readBytes(tape));
    std::filesystem::create_symlink(folder / "tape", folder / "link");
    for (const std::string& file : {tape, snapshot, folder / "disk.scr", folder / "tape", folder / "link"}) {
        const Bytes before = readBytes(file);
        const CliRun run = runCli({"edit", "--invert-all", "--screen=all", file, file});
        EXPECT_EQ(run.exitCode, 2) << file;
        // The message takes four lines for game.tzx and shadow.z80, whose extensions already tell
        // what they are, and one line for the other three files.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), file == tape || file == snapshot ? 4 : 1)
            << run.err;
        EXPECT_EQ(readBytes(file), before) << file;
    }
    // Pins the wording, and shows that the refusal does not depend on --screen=all.
    const CliRun run = runCli({"edit", "--invert-all", folder / "tape", folder / "tape"});
    EXPECT_EQ(run.err, "blokaro-cli edit: OUTPUT '" + folder / "tape" + "' is the input '" + folder / "tape" +
                           "'; it would be destroyed\n");
}

// An OUTPUT named for a tape or snapshot, or one by content, is refused
// before anything is written.
TEST_F(CliSpectrum, PictureCommandsRefuseAnOutputThatIsATapeOrSnapshot) {
    writeBytes(folder / "in.scr", bytesOf(patternScreen()));
    writeBytes(folder / "in.chk", bytesOf(patternChunk()));
    writeBytes(folder / "tape", readBytes(tape));
    // The three new names are refused by extension, with .TAP covering upper case. The file "tape"
    // has no extension and can be recognised by its content alone. The last two rows name existing
    // files that match both ways.
    const std::vector<std::vector<std::string>> calls{
        {"to-chunk", folder / "in.scr", folder / "new.z80"},   {"to-chunk", folder / "in.scr", folder / "new.TAP"},
        {"to-screen", folder / "in.chk", folder / "new.sna"},  {"to-screen", folder / "in.chk", folder / "tape"},
        {"edit", "--invert-all", folder / "in.scr", snapshot}, {"edit", "--invert", folder / "in.chk", tape},
    };
    for (const auto& call : calls) {
        const std::string output = call.back();
        // Refused outputs that exist must keep their bytes, and those that do not must not come
        // into being, so the state before the run decides what is compared.
        const bool existed = std::filesystem::exists(output);
        const Bytes before = existed ? readBytes(output) : Bytes{};
        const CliRun run = runCli(call);
        EXPECT_EQ(run.exitCode, 2) << output;
        // The rest of the sentence depends on the reason for the refusal, so just the shared
        // beginning is checked.
        EXPECT_NE(run.err.find("OUTPUT '" + output + "' is "), std::string::npos) << run.err;
        EXPECT_EQ(std::filesystem::exists(output), existed);
        if (existed) {
            EXPECT_EQ(readBytes(output), before);
        }
    }
}

// A screen file of several whole screens is read as the window steps through
// it: list shows each, --screen picks one and all takes them all.
TEST_F(CliSpectrum, AScreenFileOfSeveralScreensIsReadScreenByScreen) {
    // Screens are 6912 bytes long and are joined without anything between them, so they start at
    // 0, 6912 and 13824, the offsets list has to print.
    Bytes three = bytesOf(patternScreen());
    const Bytes second = bytesOf(flashingScreen());
    three.insert(three.end(), second.begin(), second.end());
    three.insert(three.end(), second.begin(), second.end());
    three[2 * 6912] ^= 0xFF;  // the third differs from the second
    const std::string screens = folder / "three.scr";
    writeBytes(screens, three);
    const CliRun list = runCli({"list", screens});
    EXPECT_EQ(list.out, "1\tscreen file at byte 0\n2\tscreen file at byte 6912\n3\tscreen file at byte 13824\n");

    const CliRun pick = runCli({"to-chunk", "--screen=2", screens, folder / "two.chk"});
    EXPECT_EQ(pick.exitCode, 0) << pick.err;
    EXPECT_EQ(pick.err, "");
    EXPECT_EQ(readBytes(folder / "two.chk"), referenceOutput({"to-chunk"}, "second.scr", "two.chk"));
    ASSERT_EQ(runCli({"preview", "--screen=2", screens, folder / "two.png"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "two.png"), referenceOutput({"preview"}, "second.scr", "two.png"));
    // With --output-dir the result is named after the input, three.scr giving three.gif, so the
    // two files compared have different names.
    ASSERT_EQ(runCli({"gif", "--screen=2", "--output-dir=" + (folder / "gif"), screens}).exitCode, 0);
    ASSERT_EQ(runCli({"gif", "--output-dir=" + (reference / "gif"), reference / "second.scr"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "gif/three.gif"), readBytes(reference / "gif/second.gif"));

    ASSERT_EQ(runCli({"to-chunk", "--screen=all", screens, folder / "all.chk"}).exitCode, 0);
    // Three chunk pictures of 1536 bytes each, 4608 in all.
    EXPECT_EQ(readBytes(folder / "all.chk").size(), 3u * 1536);
    // One past the last screen. The number is valid in itself and fails only against this file,
    // hence exit code 1 and not the 2 of a usage error.
    const CliRun past = runCli({"to-chunk", "--screen=4", screens, folder / "four.chk"});
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_EQ(past.err, "blokaro-cli: " + screens + ": no screen 4: the screen file holds 3 screens\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "four.chk"));
}

TEST_F(CliSpectrum, ListNamesEveryScreenWhereItIsAndTheTapesName) {
    writeBytes(folder / "disk", plus3DosFile(patternScreen()));
    writeBytes(folder / "disk.scr", plus3DosFile(patternScreen()));
    Bytes badHeader = plus3DosFile(patternScreen());
    // Byte 127 is the last of the 128-byte header and holds its checksum, so changing one bit
    // there is enough to make the header invalid.
    badHeader[127] ^= 1;
    writeBytes(folder / "bad.scr", badHeader);
    writeBytes(folder / "noscreen.tap", tapeOf({romBlock(0xFF, SpectrumBytes(50, 3))}, TapeKind::Tap));
    // Screens are numbered from 1 and followed by where they lie; a tape block adds its name if a
    // header gave one, so block 3 has none. A file with a single plain screen is listed without
    // the byte offset that several screens get.
    const struct {
        std::string file;
        std::string out;
    } cases[] = {
        {tape, "1\tblock 1\tSCREEN$\n2\tblock 3\n"},
        {snapshot, "1\tpage 7\n2\tpage 5\n"},
        {folder / "disk", "1\tdata\n"},
        {reference / "first.scr", "1\tscreen file\n"},
        {folder / "disk.scr", "1\tdata\n"},
        {folder / "bad.scr", "1\tscreen file\n"},  // a header whose checksum fails is no +3DOS file
    };
    for (const auto& c : cases) {
        const CliRun run = runCli({"list", c.file});
        EXPECT_EQ(run.exitCode, 0) << c.file << run.err;
        EXPECT_EQ(run.out, c.out) << c.file;
    }
    // 9000 bytes are more than a screen needs, so the file is not turned down for being too short.
    writeBytes(folder / "notes.txt", Bytes(9000, 'a'));
    for (const std::string& file : {folder / "noscreen.tap", folder / "notes.txt"}) {
        const CliRun run = runCli({"list", file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "blokaro-cli: no screen in " + file + "\n");
    }
}

TEST_F(CliSpectrum, EveryCommandReadsTheChosenScreenAsItReadsAScreenFile) {
    // Each row gives the call, its input and the plain screen that must lead to the same output.
    // Without --screen the first listed screen is taken, which for the snapshot is page 7 and so
    // second.scr.
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        std::string screen;
        std::string output;
    } cases[] = {
        {{"to-chunk"}, tape, "first.scr", "out.chk"},
        {{"to-chunk", "--screen=2"}, tape, "second.scr", "out.chk"},
        {{"to-chunk"}, snapshot, "second.scr", "out.chk"},  // page 7 is shown
        {{"preview", "--screen=2"}, snapshot, "first.scr", "out.png"},
        {{"edit", "--optimize", "--screen=2"}, tape, "second.scr", "out.scr"},
        {{"export", "--layout=linear"}, tape, "first.scr", "out.bin"},
        {{"preview"}, folder / "DISK.SCR", "second.scr", "out.png"},
        {{"to-chunk"}, folder / "DISK.SCR", "second.scr", "out.chk"},
    };
    // The header in front of the screen has to be skipped although the name says plain screen
    // file; otherwise the picture would start with header bytes and differ from the reference.
    writeBytes(folder / "DISK.SCR", plus3DosFile(flashingScreen()));
    for (const auto& c : cases) {
        // Names the row for failures reported inside referenceOutput as well, whose own messages
        // do not tell which case called it.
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
    // Here --screen picks from the tape given to --colours-from, not from the chunk picture. The
    // second run takes its colours from the plain file of the same screen.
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
    // Without --output-dir the GIF lands beside its input. The extension .scr is replaced, but
    // .tzx is kept and extended: game.tzx.gif.
    EXPECT_EQ(readBytes(tape + ".gif"), readBytes(reference / "second.gif"));

    // The operand is a base name to which split adds .dat and .atr. No screen is chosen, so the
    // snapshot's shown page 7 is the one split.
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
    Bytes screens = bytesOf(patternScreen());
    const Bytes second = bytesOf(flashingScreen());
    screens.insert(screens.end(), second.begin(), second.end());
    // The exported screens follow one another without a header or a gap, 2 * 6912 = 13824 bytes.
    ASSERT_EQ(runCli({"export", "--screen=all", tape, folder / "all.bin"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "all.bin"), screens);

    // The expected file is joined from two separate single-screen runs, so it does not rely on
    // --screen=all itself.
    Bytes chunks = referenceOutput({"to-chunk"}, "first.scr", "1.chk");
    const Bytes chunk2 = referenceOutput({"to-chunk"}, "second.scr", "2.chk");
    chunks.insert(chunks.end(), chunk2.begin(), chunk2.end());
    const CliRun batch = runCli({"to-chunk", "--screen=all", "--output-dir=" + (folder / "out"), tape});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    // A batch writes one file per input, named after it, with both screens of the tape inside.
    EXPECT_EQ(readBytes(folder / "out/game.chk"), chunks);
}

// Read once, to its end: the loads of to-chunk and the recognition of preview.
TEST_F(CliSpectrum, ATapeThroughStandardInputIsReadToItsEnd) {
    // The path /dev/stdin has no extension that could tell the kind, so the tape has to be
    // recognised by its bytes.
    const CliRun run = runCli({"to-chunk", "/dev/stdin", folder / "out.chk"}, withStandardInput(tape));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "out.chk"), referenceOutput({"to-chunk"}, "first.scr", "out.chk"));
    // Screen 2 is the last block of the tape, so reading that stopped after the first screen would
    // fail here.
    const CliRun preview = runCli({"preview", "--screen=2", "/dev/stdin", folder / "out.png"}, withStandardInput(tape));
    EXPECT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_EQ(readBytes(folder / "out.png"), referenceOutput({"preview"}, "second.scr", "out.png"));
}

TEST_F(CliSpectrum, DamagedFilesFailOnOneLineWithTheReasonAndWriteNothing) {
    SpectrumBytes cutTape = readBytes(tape);
    // The tape's first screen alone takes 6912 bytes, so 5000 ends inside that block.
    cutTape.resize(5000);
    SpectrumBytes badChecksum = plus3DosFile(patternScreen());
    badChecksum[127] ^= 0x10;
    SpectrumBytes cutSnapshot = readBytes(snapshot);
    cutSnapshot.resize(cutSnapshot.size() - 1000);
    // A screen block whose checksum fails, after a header and as a tape's only block.
    SpectrumBytes badBlock = tapeOf({codeHeader("SCREEN$", 6912), romBlock(0xFF, patternScreen())}, TapeKind::Tap);
    // In a TAP file the header block takes 21 bytes: 2 for the length, 1 flag, 17 of header and 1
    // checksum. Offset 100 in the next block lies within the screen data, so the stored checksum
    // no longer fits.
    badBlock[21 + 100] ^= 1;
    SpectrumBytes badFirstBlock = tapeOf({romBlock(0xFF, patternScreen())}, TapeKind::Tap);
    // The same offset, but with no header in front the damaged block is number 0.
    badFirstBlock[100] ^= 1;
    // A 128K snapshot cut without page 7, the screen it shows.
    const SpectrumBytes shownPageMissing = z80WithoutPage(readBytes(snapshot), 7);
    // A tape of a block kind that libspectrum does not read: not damaged.
    SpectrumBytes cswBlock = readBytes(tape);
    // Appended behind the four blocks of the tape, it becomes block 4. The whole tape is refused
    // although both screens come before it.
    cswBlock.insert(cswBlock.end(), {0x18, 10, 0, 0, 0, 0, 0, 0x44, 0xAC, 0, 1, 2, 0, 0, 0});
    // The reasons are beginnings of messages: those that end in a colon and a space are followed
    // by details that are not compared.
    const struct {
        const char* name;
        SpectrumBytes bytes;
        const char* reason;
    } files[] = {
        {"cut.tzx", cutTape, "damaged TZX tape: "},
        {"bad.p3d", badChecksum, "+3DOS header checksum is "},
        {"cut.z80", cutSnapshot, "damaged Z80 snapshot: "},
        {"bad.tap", badBlock, "damaged TAP tape: block 1 fails its checksum"},
        {"first.tap", badFirstBlock, "damaged TAP tape: block 0 fails its checksum"},
        {"shown.z80", shownPageMissing, "Z80 snapshot shows RAM page 7 (bit 3 of port 0x7FFD), which it does not hold"},
        {"csw.tzx", cswBlock, "TZX tape: block 4 is a CSW recording block (0x18), which is not supported"},
        {"tiny.tzx", tzxOfTinyBlocks(MaxTapeBlocks + 1),
         "TZX tape of more than 917504 blocks, more than the 256 MiB a tape may take once read"},
    };
    // An output that already exists, with known bytes. The other calls name outputs that do not
    // exist yet, so both overwriting and creating would show.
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
            // rfind with position 0 can match at the start alone, so this requires err to begin
            // with the prefix and the reason.
            EXPECT_EQ(run.err.rfind(prefix + file.reason, 0), 0u) << run.err;
            // The first newline has to be the last character, which means exactly one line. Empty
            // output would pass this check by itself, as both sides wrap to the same value; the
            // prefix check above excludes it.
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        }
    }
    EXPECT_EQ(readBytes(folder / "old.chk"), Bytes(1536, 7));
    // The eight damaged inputs, the fixture's two files and old.chk. Any new.png, new.asm, split
    // part or GIF would lengthen the list.
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"bad.p3d", "bad.tap", "csw.tzx", "cut.tzx", "cut.z80", "first.tap", "game.tzx",
                                        "old.chk", "shadow.z80", "shown.z80", "tiny.tzx"}));
}

// A tape of tiny blocks would take 113 times its size to read: refused before
// it is, also where memory is short, and a batch goes on with its other inputs.
TEST_F(CliSpectrum, ATapeOfTinyBlocksIsRefusedWithinTheBudgetAndABatchGoesOn) {
    const std::string tiny = folder / "tiny.tzx";
    // 3 << 20 is 3145728 blocks, more than three times the limit of 917504.
    writeBytes(tiny, tzxOfTinyBlocks(std::size_t{3} << 20));
    const std::string refusal =
        "blokaro-cli: " + tiny +
        ": TZX tape of more than 917504 blocks, more than the 256 MiB a tape may take once read\n";
    CliOptions limited;
    // Sanitizers reserve far more address space than this for their own bookkeeping, so under them
    // the program could not start with the limit set.
    if (!Sanitized) limited.addressSpaceLimit = std::size_t{256} << 20;
    const CliRun listed = runCli({"list", tiny}, limited);
    // Running out of memory could end the process by a signal; an ordinary exit with the refusal
    // shows that the limit on blocks took effect first.
    EXPECT_EQ(listed.signal, 0);
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.err, refusal);

    const std::string out = folder / "out";
    const CliRun batch = runCli({"to-chunk", "--output-dir=" + out, "--jobs=2", tiny, tape}, limited);
    EXPECT_EQ(batch.signal, 0);
    // One failed input makes the whole batch exit with 1, even though the other input was
    // converted and its output kept.
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(batch.err, refusal);
    EXPECT_EQ(entriesIn(out), std::vector<std::string>{"game.chk"});
}

TEST_F(CliSpectrum, ScreenChoicesThatCannotBeMet) {
    // A file the name and size rules leave open, read as a screen by its
    // first bytes, is worded as a screen file by its name is.
    const std::string unnamed = folder / "screen.bin";
    Bytes longer = bytesOf(patternScreen());
    // 6912 + 88 = 7000 bytes, so the size is not that of a screen, and the extension .bin does not
    // say so either.
    longer.resize(longer.size() + 88, 0);
    writeBytes(unnamed, longer);
    // A choice that is wrong whatever the file holds exits with 2 and names the command in its
    // message. A choice that fails on the number of screens in the file exits with 1 and names the
    // file instead.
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
         "blokaro-cli: " + (reference / "first.scr") + ": no screen 2: the screen file holds 1 screen"},
        {{"to-chunk", "--screen=2", unnamed, folder / "o.chk"},
         1,
         "blokaro-cli: " + unnamed + ": no screen 2: the screen file holds 1 screen"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.firstLine;
        // Just the first line is compared, as further text may follow it. If there is no newline,
        // find gives npos and substr takes the whole text.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
        EXPECT_FALSE(std::filesystem::exists(folder / "o.chk"));
    }
}

}  // namespace
}  // namespace blokaro::test
