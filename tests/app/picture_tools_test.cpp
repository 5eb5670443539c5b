// "Optimize" and "Split data and attributes" from the Picture menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "gif/flash_gif.h"
#include "model/conversion.h"
#include "render/renderers.h"
#include "shell_fixture.h"

namespace blokaro::test {
namespace {

// Starts each test from a screen of random bytes, so the attributes cover flashing and bright
// cells as well as plain ones.
class PictureTools : public ShellFixture {
protected:
    void SetUp() override {
        // The fixed seed gives the same picture on every run, so a failure can be repeated.
        std::mt19937 random(11);
        for (auto& b : state.screen) b = static_cast<std::uint8_t>(random());
        state.currentPath = dir / "pic.scr";
    }
    // Draws the current state.screen, so calls before and after a command compare its look. A
    // flashing cell has two looks, which is why both phases are needed.
    IndexedFrame frame(FlashPhase phase) const {
        IndexedFrame out{};
        fillIndexedFrame(state.screen, phase, out);
        return out;
    }
};

TEST_F(PictureTools, OptimizeKeepsTheLookAndConvertsThenRendersChunkThenScreen) {
    PreviewImage colourBefore;
    renderScreenPreview(state.screen, PictureMode::Color, colourBefore);
    const auto phase0 = frame(FlashPhase::AsStored);
    const auto phase1 = frame(FlashPhase::Exchanged);
    const auto pathBefore = state.currentPath;

    menu(MenuCommand::Optimize);
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{0, 256}));
    // Draw 1 is the screen, because here the chunk is drawn first, the reverse of a screen load.
    EXPECT_EQ(platform.draws[1].image, colourBefore);
    EXPECT_EQ(frame(FlashPhase::AsStored), phase0);
    EXPECT_EQ(frame(FlashPhase::Exchanged), phase1);
    ChunkImage expected{};
    // state.screen is already the optimized picture here, so the expected chunk is derived from
    // the result and not from what SetUp made.
    convertScreenToChunk(state.screen, expected, true, OverflowMode::ClampTo15);
    EXPECT_EQ(state.chunk, expected);
    EXPECT_EQ(state.currentPath, pathBefore);
    EXPECT_TRUE(platform.dialogs.empty());
}

TEST_F(PictureTools, OptimizedChunkFollowsBrightness) {
    state.screen = newScreenImage();
    state.screen[attributeOffset(0, 0)] = 0x38;  // white paper, black ink
    state.screen[lineOffset(0)] = 0x80;          // one black pixel in the top-left block
    menu(MenuCommand::Optimize);
    // One byte holds two 4 x 4 blocks. Ink and paper change places, so the single black pixel
    // becomes the only unset one: the left block counts 16 - 1 = 15 and the right one 16, clamped
    // to 15.
    EXPECT_EQ(state.chunk[0], 0xFF) << "left block: 15 white ink pixels; right block full, stored as 15";
    // 0x38 is paper 7 with ink 0; exchanged it is paper 0 with ink 7, or 0x07.
    EXPECT_EQ(state.screen[attributeOffset(0, 0)], 0x07);
}

TEST_F(PictureTools, SplitWritesDataAndAttributesThatMakeTheScreen) {
    const AppState before = state;
    // The chosen name has no extension; the command makes both part.dat and part.atr from it.
    menu(MenuCommand::SplitDataAndAttributes, dir / "part");
    const auto& dialog = platform.dialogs.at(0);
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.title, "Please choose file to Save");
    EXPECT_EQ(dialog.initialPath, dir / "pic.scr");
    EXPECT_EQ(dialog.filterLabel, "Data and attributes(*.dat,*.atr)");

    menu(MenuCommand::SavePictureAsScr, dir / "whole");
    auto joined = readBytes(dir / "part.dat");
    const auto attributes = readBytes(dir / "part.atr");
    EXPECT_EQ(joined.size(), 6144u);
    EXPECT_EQ(attributes.size(), 768u);
    // The order matters: 6144 bitmap bytes followed by 768 attribute bytes make up the 6912 of a
    // .scr file.
    joined.insert(joined.end(), attributes.begin(), attributes.end());
    EXPECT_EQ(joined, readBytes(dir / "whole.scr"));

    EXPECT_TRUE(platform.draws.empty());
    EXPECT_EQ(state.screen, before.screen);
    EXPECT_EQ(state.chunk, before.chunk);
    EXPECT_EQ(state.currentPath, before.currentPath);
}

// Both files or neither, and a failure the user hears of; a cancel is silent.
TEST_F(PictureTools, SplitCancelledIsSilentAndFailedSplitChangesNeitherFileAndSaysWhy) {
    menu(MenuCommand::SplitDataAndAttributes);
    EXPECT_TRUE(platform.messages.empty());

    menu(MenuCommand::SplitDataAndAttributes, dir / "missing-folder/part");
    // A folder in the place of the second file lets the .dat be writable while the .atr is not,
    // the case where half a pair could be left behind.
    std::filesystem::create_directory(dir / "taken.atr");
    writeBytes(dir / "taken.dat", {1, 2, 3});
    menu(MenuCommand::SplitDataAndAttributes, dir / "taken");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Error", "Cannot save " + (dir / "missing-folder/part.dat") + "\nNo such file or directory"},
        {"Error", "Cannot save " + (dir / "taken.atr") + "\nIs a directory"},
    };
    EXPECT_EQ(platform.messages, expected);
    EXPECT_EQ(readBytes(dir / "taken.dat"), (std::vector<unsigned char>{1, 2, 3})) << "the pair is all or nothing";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "taken.atr"));
    // The two entries are taken.atr and taken.dat, so the failed save did not create
    // missing-folder either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no temporary or partial file";
}

}  // namespace
}  // namespace blokaro::test
