// Tapes, snapshots and +3DOS files dropped on the window, the frames of a
// file stepped through with Page Down and Page Up, the status line, and the
// GIF command on files that are screens only by their content.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "app/dropped_frames.h"
#include "app/flash_gif_command.h"
#include "app/loading.h"
#include "image/image_decoder.h"
#include "model/conversion.h"
#include "shell_fixture.h"
#include "spectrum_fixtures.h"
#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro::test {
namespace {

class Frames : public ShellFixture {
protected:
    // Positive is Page Down, negative Page Up. Once the queue is empty the platform answers with a
    // close, so the run ends after this step while state and the recorded draws stay for the next.
    void step(int by) {
        platform.events.push_back(FrameStepEvent{by});
        run();
    }
    // The platform's list of draws only grows, so a test notes its size first and looks at what
    // came after. The order of the draws is kept.
    std::vector<int> drawsSince(std::size_t before) const {
        std::vector<int> xs = platform.drawPositions();
        return {xs.begin() + static_cast<long>(before), xs.end()};
    }
    // The expected chunk comes from the same conversion the shell uses, so these arguments must
    // match the shell's settings while its controls are as they start.
    ChunkImage chunkOf(const ScreenImage& screen) const {
        ChunkImage chunk{};
        convertScreenToChunk(screen, chunk, true, OverflowMode::ClampTo15);
        return chunk;
    }
    // Three blocks but two frames: the header belongs to the first screen, and the second has no
    // header and is found all the same.
    std::vector<SpectrumBytes> twoScreens() const {
        return {codeHeader("title", 6912), romBlock(0xFF, seededScreen(1)), romBlock(0xFF, seededScreen(2))};
    }
};

TEST_F(Frames, TapesSnapshotsAndPlus3FilesLoadTheirFirstScreenAsAScreenDropDoes) {
    // With the shadow screen on, page 7 is what the machine displays, so it comes first and page 5
    // becomes frame 2.
    SnapshotFixture shadow;
    shadow.is128 = true;
    shadow.page5 = seededScreen(3);
    shadow.page7 = seededScreen(4);
    shadow.shadowScreen = true;
    // Without is128 there is just the one screen, hence "frame 1 of 1" for both kinds of snapshot
    // made from it.
    SnapshotFixture plain;
    plain.page5 = seededScreen(5);
    // The name "game" has no ending, so that tape can be recognised only by its content.
    const struct {
        std::string name;
        SpectrumBytes bytes;
        ScreenImage first;
        std::string status;
    } cases[] = {
        {"game.tzx", tapeOf(twoScreens(), TapeKind::Tzx), seededScreen(1), "game.tzx: TZX tape, frame 1 of 2"},
        {"game", tapeOf(twoScreens(), TapeKind::Tap), seededScreen(1), "game: TAP tape, frame 1 of 2"},
        {"shadow.z80", snapshotOf(shadow, SnapshotKind::Z80), seededScreen(4),
         "shadow.z80: Z80 snapshot, frame 1 of 2"},
        {"plain.sna", snapshotOf(plain, SnapshotKind::Sna), seededScreen(5), "plain.sna: SNA snapshot, frame 1 of 1"},
        {"plain.szx", snapshotOf(plain, SnapshotKind::Szx), seededScreen(5), "plain.szx: SZX snapshot, frame 1 of 1"},
        {"title.bin", plus3DosFile(seededScreen(6)), seededScreen(6), "title.bin: +3DOS file, frame 1 of 1"},
        // As +3 disks name them: the header makes it no screen file of 7040 bytes.
        {"TITLE.SCR", plus3DosFile(seededScreen(7)), seededScreen(7), "TITLE.SCR: +3DOS file, frame 1 of 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / c.name, c.bytes);
        const std::size_t before = platform.draws.size();
        drop(dir / c.name);
        EXPECT_TRUE(state.screen == c.first);
        EXPECT_TRUE(state.chunk == chunkOf(c.first)) << "converted as Autoconvert is ticked";
        // The screen is drawn at 256 first, then the chunk converted from it at 0.
        EXPECT_EQ(drawsSince(before), (std::vector<int>{256, 0}));
        EXPECT_EQ(platform.statuses.back(), c.status);
        EXPECT_EQ(state.currentPath, dir / c.name);
    }
    // Named at start, the same as a drop.
    FakePlatform started;
    AppState startedState;
    runProgram(started, startedState, {dir / "shadow.z80"});
    EXPECT_TRUE(startedState.screen == seededScreen(4));
    // The whole list is compared, so a second status text during the start would fail the test.
    EXPECT_EQ(started.statuses, (std::vector<std::string>{"shadow.z80: Z80 snapshot, frame 1 of 2"}));
}

TEST_F(Frames, PageDownAndUpStepThroughAThreeFrameChunkFileAndStopAtItsEnds) {
    // Byte i of frame f is i * 3 + f * 50, cut to 8 bits, so the frames begin with 0, 50 and 100
    // and cannot be mistaken for one another. Three frames of 1536 bytes make a file of 4608.
    Bytes frames;
    for (int frame = 0; frame < 3; ++frame)
        for (std::size_t i = 0; i < ChunkImageSize; ++i)
            frames.push_back(static_cast<std::uint8_t>(i * 3 + static_cast<std::size_t>(frame) * 50));
    writeBytes(dir / "anim.chk", frames);
    // Frame k counts from 0, so frame(1) is the bytes from 1536 up to but not including 3072.
    const auto frame = [&](int k) { return Bytes(frames.begin() + k * 1536, frames.begin() + (k + 1) * 1536); };
    drop(dir / "anim.chk");
    EXPECT_EQ(Bytes(state.chunk.begin(), state.chunk.end()), frame(0));
    EXPECT_EQ(platform.statuses.back(), "anim.chk: chunk file, frame 1 of 3");
    const ScreenImage screenBefore = state.screen;

    // From frame 0 two steps down reach frame 2, and the third changes nothing and draws nothing;
    // going up, frame 0 holds in the same way. The steps build on each other, so their order
    // matters.
    const struct {
        int step;
        int shown;
        bool draws;
    } steps[] = {{1, 1, true}, {1, 2, true}, {1, 2, false}, {-1, 1, true}, {-1, 0, true}, {-1, 0, false}};
    for (const auto& s : steps) {
        const std::size_t before = platform.draws.size();
        step(s.step);
        EXPECT_EQ(Bytes(state.chunk.begin(), state.chunk.end()), frame(s.shown));
        // A chunk frame redraws the chunk at 0 alone, unlike a screen frame, which redraws both
        // pictures.
        EXPECT_EQ(drawsSince(before), s.draws ? std::vector<int>{0} : std::vector<int>{});
        // The status line counts from 1 and the table from 0. A step beyond an end leaves the text
        // as it was.
        EXPECT_EQ(platform.statuses.back(), "anim.chk: chunk file, frame " + std::to_string(s.shown + 1) + " of 3");
    }
    EXPECT_TRUE(state.screen == screenBefore) << "a chunk frame leaves the screen alone";
}

TEST_F(Frames, ATapesScreensAreFramesAndSingleFramePicturesDoNotStep) {
    writeBytes(dir / "game.tzx", tapeOf(twoScreens(), TapeKind::Tzx));
    drop(dir / "game.tzx");
    step(1);
    EXPECT_TRUE(state.screen == seededScreen(2));
    EXPECT_TRUE(state.chunk == chunkOf(seededScreen(2)));
    EXPECT_EQ(platform.statuses.back(), "game.tzx: TZX tape, frame 2 of 2");

    Bytes screen(ScreenImageSize, 0x0F);
    writeBytes(dir / "pic.scr", screen);
    drop(dir / "pic.scr");
    // A plain screen file of one frame shows its name alone, without the "frame 1 of 1" that a
    // snapshot gets.
    EXPECT_EQ(platform.statuses.back(), "pic.scr");
    const std::size_t before = platform.draws.size();
    step(1);
    step(-1);
    EXPECT_EQ(platform.draws.size(), before);
}

TEST_F(Frames, AFileOfANewKindThatCannotBeReadSaysWhyAndLoadsNothing) {
    SpectrumBytes cut = tapeOf(twoScreens(), TapeKind::Tzx);
    // 4000 bytes end inside the first screen's block, so not even one screen is whole.
    cut.resize(4000);
    SpectrumBytes badChecksum = plus3DosFile(seededScreen(1));
    // Byte 127 of a +3DOS header is the checksum of the 127 bytes before it. Flipping one bit
    // makes it wrong whatever its value was.
    badChecksum[127] ^= 1;
    const struct {
        const char* name;
        SpectrumBytes bytes;
        std::string status;
    } cases[] = {
        {"cut.tzx", cut, "cut.tzx: damaged TZX tape: "},
        {"bad.p3d", badChecksum, "bad.p3d: +3DOS header checksum is "},
        {"blocks.tap", tapeOf({romBlock(0xFF, SpectrumBytes(40, 1))}, TapeKind::Tap),
         "blocks.tap: TAP tape without a screen"},
        {"notes.txt", SpectrumBytes(9000, 'a'),
         "notes.txt: not a screen, chunk picture, tape, snapshot, " + imageFormatNames("or") + " or video"},
        // A tape of tiny blocks is refused within the budget, before libspectrum reads it.
        {"tiny.tzx", tzxOfTinyBlocks(std::size_t{3} << 20),
         "tiny.tzx: TZX tape of more than 917504 blocks, more than the 256 MiB a tape may take once read"},
    };
    for (const auto& c : cases) {
        writeBytes(dir / c.name, c.bytes);
        drop(dir / c.name);
        // Only the start of the text is compared, as rfind from position 0 can match nowhere else;
        // details that follow, such as the checksum found, are left open.
        EXPECT_EQ(platform.statuses.back().rfind(c.status, 0), 0u) << platform.statuses.back();
    }
    // Worded by spectrum_words from the readers' record, as the command line words it.
    const Result<DroppedFrames> noScreen = recogniseDroppedFrames(dir / "blocks.tap");
    ASSERT_FALSE(noScreen);
    // The failure carries the readers' record along with it. The pointer is null when there is
    // none, so it is checked before use.
    const SpectrumRefusal* refusal = spectrumRefusalOf(noScreen.failure());
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->problem, SpectrumProblem::WithoutScreen);
    // Checked once after all the cases: none of the refused files drew anything, opened a message
    // box or changed the screen the program started with.
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(state.screen == newScreenImage());
}

TEST_F(Frames, TheGifCommandExportsTheShownScreenOfASnapshotAndRefusesAPng) {
    SnapshotFixture shadow;
    shadow.is128 = true;
    shadow.page5 = seededScreen(3);
    shadow.page7 = seededScreen(4);
    // Byte 6144 is the first attribute. The flash bit there makes the GIF of page 7 an animation,
    // so exporting the wrong page would show in the comparison.
    shadow.page7[6144] = 0x80 | 0x47;  // flashing: an animation
    shadow.shadowScreen = true;
    writeBytes(dir / "shadow.z80", snapshotOf(shadow, SnapshotKind::Z80));
    drop(dir / "shadow.z80");
    step(1);  // page 5 now shows
    // The GIF is named after the dropped file and put beside it, not at the path given here.
    menu(MenuCommand::SavePictureAsGif, dir / "x");
    EXPECT_TRUE(platform.messages.empty());
    writeBytes(dir / "page5.scr", Bytes(shadow.page5.begin(), shadow.page5.end()));
    // The expected GIF is made by exporting page 5 as a screen file of its own, on a platform
    // whose messages stay apart from the window's.
    FakePlatform reference;
    ASSERT_TRUE(exportFlashGif(reference, dir / "page5.scr"));
    EXPECT_EQ(readBytes(dir / "shadow.z80.gif"), readBytes(dir / "page5.gif"));

    // The shown screen of a screen file of several.
    Bytes screens(2 * ScreenImageSize);
    // Page 7 goes first again, so the export is right only if it takes the frame stepped to and
    // not the start of the file.
    std::copy(shadow.page7.begin(), shadow.page7.end(), screens.begin());
    std::copy(shadow.page5.begin(), shadow.page5.end(), screens.begin() + ScreenImageSize);
    writeBytes(dir / "two.scr", screens);
    drop(dir / "two.scr");
    step(1);
    menu(MenuCommand::SavePictureAsGif, dir / "x");
    EXPECT_TRUE(platform.messages.empty());
    // Here .scr is replaced, whereas shadow.z80 above had .gif added to its full name.
    EXPECT_EQ(readBytes(dir / "two.gif"), readBytes(dir / "page5.gif"));

    // Only the eight signature bytes are those of a PNG. The file is longer than 6912 bytes, so
    // its size alone would not keep it from being taken for a screen.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(9000, 0x33);
    writeBytes(dir / "shapes.png", png);
    drop(dir / "shapes.png");
    menu(MenuCommand::SavePictureAsGif, dir / "x");
    // The two exports before left no message, so this one must be the only one; the check has to
    // stop the test, as the next lines read element 0.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].first, "Error");
    EXPECT_EQ(platform.messages[0].second,
              "\nSorry, " + (dir / "shapes.png") + " doesn't look like a SCR file to me!\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "shapes.png.gif"));
}

}  // namespace
}  // namespace blokaro::test
