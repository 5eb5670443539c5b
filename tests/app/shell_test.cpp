/*
 * Sends fake clicks, menu commands and a close event to the shell and checks what it draws and
 * what it leaves in the state. A test sets up the state directly, queues events, lets the event
 * loop handle them, then compares the recorded draws and the chunk with the model and render
 * functions called on the spot. Draw position 0 is the chunk and 256 the screen, so the list of
 * positions shows which pictures were drawn and in what order. The helpers read the state as it is
 * at the call, so when a test calls them matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/chunk.h"
#include "model/conversion.h"
#include "model/edits.h"
#include "render/renderers.h"
#include "shell_fixture.h"

namespace blokaro::test {
namespace {

class Shell : public ShellFixture {
protected:
    // Writes to the state directly, with no event, so a test starts with no draws and a chunk that
    // is still all zero.
    void SetUp() override {
        // A screen with some ink and colour, so every step shows in the result.
        for (std::size_t i = 0; i < 6144; ++i) state.screen[i] = static_cast<std::uint8_t>(i * 37 >> 3);
        for (std::size_t i = 6144; i < 6912; ++i) state.screen[i] = static_cast<std::uint8_t>(i * 11);
        // In the Spectrum screen layout these offsets are the first four pixel rows of the left
        // column, so two 4 by 4 blocks get 16 ink pixels each, one more than a nibble can hold.
        state.screen[0] = 0xFF;
        state.screen[256] = 0xFF;
        state.screen[512] = 0xFF;
        state.screen[768] = 0xFF;  // a full block: the overflow options matter
    }
    ChunkImage convertedChunk(OverflowMode mode) const {
        ChunkImage out{};
        convertScreenToChunk(state.screen, out, true, mode);
        return out;
    }
    PreviewImage screenRender(PictureMode mode) const {
        PreviewImage out;
        renderScreenPreview(state.screen, mode, out);
        return out;
    }
    PreviewImage chunkRender(ChunkColorMode mode) const {
        PreviewImage out;
        renderChunkPreview(state.chunk, state.screen, mode, out);
        return out;
    }
};

TEST_F(Shell, PreviewRadiosRenderOnlyTheScreen) {
    click(Control::PictureBlackWhiteRadio);
    ASSERT_EQ(platform.drawPositions(), (std::vector<int>{256}));
    EXPECT_EQ(platform.draws[0].image, screenRender(PictureMode::BlackWhite));
    EXPECT_EQ(state.screenPreview, platform.draws[0].image);
    click(Control::PictureColourRadio);
    EXPECT_EQ(platform.draws.back().image, screenRender(PictureMode::Color));
    EXPECT_EQ(state.chunk, ChunkImage{}) << "no conversion";
}

TEST_F(Shell, TakeColoursRendersOnlyTheChunk) {
    // A conversion would overwrite this filler, so finding it intact at the end shows that the two
    // clicks did no more than draw.
    state.chunk.fill(0x5A);
    click(Control::TakeColoursCheck);
    ASSERT_EQ(platform.drawPositions(), (std::vector<int>{0}));
    EXPECT_EQ(platform.draws[0].image, chunkRender(ChunkColorMode::FromAttributes));
    click(Control::TakeColoursCheck);
    EXPECT_EQ(platform.draws[1].image, chunkRender(ChunkColorMode::Monochrome));
    EXPECT_TRUE(std::all_of(state.chunk.begin(), state.chunk.end(), [](auto b) { return b == 0x5A; }));
}

TEST_F(Shell, ConversionControlsConvertThenRenderTheChunk) {
    click(Control::OverflowAndRadio);
    EXPECT_EQ(state.chunk, convertedChunk(OverflowMode::Subtract15));
    click(Control::OverflowClampRadio);
    EXPECT_EQ(state.chunk, convertedChunk(OverflowMode::ClampTo15));
    // Without a block where the two modes differ, the checks above could pass with the mode
    // ignored.
    EXPECT_NE(convertedChunk(OverflowMode::ClampTo15), convertedChunk(OverflowMode::Subtract15));

    // Unticking converts nothing; ticking again converts at once.
    state.chunk.fill(0x33);
    click(Control::AutoconvertCheck);
    EXPECT_TRUE(std::all_of(state.chunk.begin(), state.chunk.end(), [](auto b) { return b == 0x33; }));
    click(Control::AutoconvertCheck);
    EXPECT_EQ(state.chunk, convertedChunk(OverflowMode::ClampTo15));

    // Four clicks, four draws of the chunk: unticking redraws it as well, though it converts
    // nothing.
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(platform.draws.back().image, chunkRender(ChunkColorMode::Monochrome));
}

TEST_F(Shell, CanvasAndFramesDoNothing) {
    for (Control control : {Control::Canvas, Control::PreviewColourFrame, Control::ConversionFrame})
        platform.events.emplace_back(std::in_place_type<ControlEvent>, control);
    const auto before = state.chunk;
    run();
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_EQ(state.chunk, before);
}

TEST_F(Shell, ChunkEditsRenderOnlyTheChunk) {
    for (std::size_t i = 0; i < state.chunk.size(); ++i) state.chunk[i] = static_cast<std::uint8_t>(i);
    const auto screenBefore = state.screen;
    ChunkImage expected = state.chunk;

    menu(MenuCommand::InvertChunk);
    invertChunk(expected);
    EXPECT_EQ(state.chunk, expected);
    menu(MenuCommand::SwapChunkHalves);
    swapChunkHalves(expected);
    EXPECT_EQ(state.chunk, expected);

    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{0, 0}));
    EXPECT_EQ(platform.draws.back().image, chunkRender(ChunkColorMode::Monochrome));
    EXPECT_EQ(state.screen, screenBefore);
}

TEST_F(Shell, ScreenEditsConvertThenRenderChunkThenScreen) {
    // Set on the fake without an event, so the shell draws nothing yet; it meets the choice when
    // the menu command makes it redraw the screen.
    platform.controls[Control::PictureBlackWhiteRadio] = true;
    platform.controls[Control::PictureColourRadio] = false;
    ScreenImage expected = state.screen;

    menu(MenuCommand::InvertData);
    invertBitmap(expected);
    EXPECT_EQ(state.screen, expected);
    EXPECT_EQ(state.chunk, convertedChunk(OverflowMode::ClampTo15));
    ASSERT_EQ(platform.drawPositions(), (std::vector<int>{0, 256}));
    EXPECT_EQ(platform.draws[0].image, chunkRender(ChunkColorMode::Monochrome));
    EXPECT_EQ(platform.draws[1].image, screenRender(PictureMode::BlackWhite));

    // Swapping ink and paper cancels the inverted bitmap in colour: an ink pixel becomes a paper
    // pixel whose paper is the old ink.
    const auto colourBefore = screenRender(PictureMode::Color);
    menu(MenuCommand::InvertDataAndAttributes);
    invertBitmap(expected);
    swapInkPaper(expected);
    EXPECT_EQ(state.screen, expected);
    EXPECT_EQ(state.chunk, convertedChunk(OverflowMode::ClampTo15));
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{0, 256, 0, 256}));
    EXPECT_EQ(screenRender(PictureMode::Color), colourBefore) << "same colours, inverted bitmap";
}

// Each inverted block has 16 ink pixels, which becomes 15 when clamped and 16 - 15 = 1 otherwise;
// with two blocks to a byte that gives 0xFF and 0x11.
TEST_F(Shell, InvertDataOnStartupScreenFillsChunkByOverflowMode) {
    state.screen = newScreenImage();
    menu(MenuCommand::InvertData);
    EXPECT_TRUE(std::all_of(state.chunk.begin(), state.chunk.end(), [](auto b) { return b == 0xFF; }));
    state.screen = newScreenImage();
    // Only queued here; the run() inside menu() handles the click first and the command second.
    platform.click(Control::OverflowAndRadio);
    menu(MenuCommand::InvertData);
    EXPECT_TRUE(std::all_of(state.chunk.begin(), state.chunk.end(), [](auto b) { return b == 0x11; }));
}

TEST_F(Shell, CloseEndsTheLoopAndLeavesLaterEventsUnread) {
    // An inverted zero chunk is 0xFF and a second inversion would bring back 0, so the last check
    // tells one inversion from two.
    platform.events = {MenuEvent{MenuCommand::InvertChunk}, CloseEvent{}, MenuEvent{MenuCommand::InvertChunk}};
    run();
    EXPECT_EQ(platform.events.size(), 1u);
    EXPECT_TRUE(std::all_of(state.chunk.begin(), state.chunk.end(), [](auto b) { return b == 0xFF; }));
}

// The first numbers past the tables, so that a new entry or control does not
// take the place of the unknown one here.
TEST_F(Shell, UnknownNumbersAreIgnored) {
    // -1 lies below the tables, where a check of the upper end alone would let it through.
    platform.events = {MenuEvent{MenuCommand{MenuCommandCount}}, MenuEvent{MenuCommand{-1}},
                       ControlEvent{Control{ControlCount}}};
    const auto screenBefore = state.screen;
    run();
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_TRUE(platform.dialogs.empty());
    EXPECT_EQ(state.screen, screenBefore);
}

}  // namespace
}  // namespace blokaro::test
