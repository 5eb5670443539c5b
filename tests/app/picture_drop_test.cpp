// PNG, JPEG, GIF and BMP pictures dropped on the window (or named to it):
// each frame a colour screen with the colour import's default options, an
// animated GIF's frames stepped with Page Down and Up, the decoder's reason
// in the status line, and the picture rules first, as before.
#include <gtest/gtest.h>

#include "colour/screen_converter.h"
#include "image/image_decoder.h"
#include "model/conversion.h"
#include "picture_encoders.h"
#include "shell_fixture.h"

namespace blokaro::test {
namespace {

// Three 64 x 48 frames: a growing coloured block over black.
Bytes blockGif() { return growingBlockGif({0, 0, 0, 200, 40, 40, 40, 200, 90, 250, 250, 250}); }

// What import --as=screen makes of the bytes, frame by frame.
std::vector<ScreenImage> screensOf(const Bytes& bytes) {
    PictureToScreen converter(ScreenOptions{});
    std::vector<ScreenImage> screens;
    ScreenSink sink(converter, [&screens](const ScreenImage& screen) -> Result<void> {
        screens.push_back(screen);
        return {};
    });
    EXPECT_TRUE(decodeImageBytes(bytes.data(), bytes.size(), sink).ok());
    return screens;
}

class PictureDrop : public ShellFixture {
protected:
    void step(int by) {
        platform.events.push_back(FrameStepEvent{by});
        run();
    }
    ChunkImage chunkOf(const ScreenImage& screen) const {
        ChunkImage chunk{};
        convertScreenToChunk(screen, chunk, true, OverflowMode::ClampTo15);
        return chunk;
    }
};

TEST_F(PictureDrop, EachKindLoadsAsTheColourImportsScreenAsAScreenDropDoes) {
    const RgbaImage picture = wavesPicture();
    const struct {
        const char* name;
        Bytes bytes;
        const char* kind;
    } cases[] = {
        {"waves.png", encodeRgbaPng(picture), "PNG picture"},
        {"waves.jpg", encodeJpeg(picture, 3, false), "JPEG picture"},
        {"waves.bmp", encodeBmp(bmpOf(picture)), "BMP picture"},
        {"waves", encodeRgbaPng(picture, true), "PNG picture"},  // by content, not by name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / c.name, c.bytes);
        const std::vector<ScreenImage> expected = screensOf(c.bytes);
        ASSERT_EQ(expected.size(), 1u);
        const std::size_t before = platform.draws.size();
        drop(dir / c.name);
        EXPECT_TRUE(state.screen == expected[0]);
        EXPECT_TRUE(state.chunk == chunkOf(expected[0])) << "converted as Autoconvert is ticked";
        EXPECT_EQ(platform.draws.size(), before + 2);
        EXPECT_EQ(platform.statuses.back(), std::string(c.name) + ": " + c.kind + ", frame 1 of 1");
        EXPECT_EQ(state.currentPath, dir / c.name);
    }
    // Named at start, the same as a drop.
    FakePlatform started;
    AppState startedState;
    runProgram(started, startedState, {dir / "waves.png"});
    EXPECT_TRUE(startedState.screen == screensOf(cases[0].bytes)[0]);
    EXPECT_EQ(started.statuses, (std::vector<std::string>{"waves.png: PNG picture, frame 1 of 1"}));
}

TEST_F(PictureDrop, AnAnimatedGifsFramesStepWithPageDownAndUp) {
    const Bytes gif = blockGif();
    const std::vector<ScreenImage> frames = screensOf(gif);
    ASSERT_EQ(frames.size(), 3u);
    ASSERT_FALSE(frames[0] == frames[1]);
    writeBytes(dir / "blocks.gif", gif);
    drop(dir / "blocks.gif");
    EXPECT_TRUE(state.screen == frames[0]);
    EXPECT_EQ(platform.statuses.back(), "blocks.gif: GIF picture, frame 1 of 3");
    for (const auto& [by, shown] : {std::pair{1, 1}, {1, 2}, {1, 2}, {-1, 1}, {-1, 0}, {-1, 0}}) {
        step(by);
        EXPECT_TRUE(state.screen == frames[static_cast<std::size_t>(shown)]) << shown;
        EXPECT_TRUE(state.chunk == chunkOf(frames[static_cast<std::size_t>(shown)]));
        EXPECT_EQ(platform.statuses.back(), "blocks.gif: GIF picture, frame " + std::to_string(shown + 1) + " of 3");
    }
}

TEST_F(PictureDrop, APictureThatCannotBeReadSaysTheDecodersReasonAndLoadsNothing) {
    Bytes cut = encodeRgbaPng(wavesPicture());
    cut.resize(cut.size() / 2);
    Bytes gif = blockGif();
    gif.resize(gif.size() - 30);  // in the last frame: no frame of it loads
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"cut.png", cut}, {"cut.gif", gif}, {"header.png", pngHeaderOnly(16384, 16384)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / c.name, c.bytes);
        const Result<void> decoded =
            decodeImageBytes(c.bytes.data(), c.bytes.size(), [](const RgbaImage&) { return Result<void>{}; });
        ASSERT_FALSE(decoded.ok());
        drop(dir / c.name);
        EXPECT_EQ(platform.statuses.back(), std::string(c.name) + ": " + decoded.failure().detail);
    }
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(state.screen == newScreenImage());
    step(1);
    EXPECT_TRUE(platform.draws.empty());
}

TEST_F(PictureDrop, ThePictureRulesComeFirst) {
    // A PNG named .scr, and one of 6912 bytes, are screens by the rules: their bytes load as they are.
    Bytes png = encodeRgbaPng(wavesPicture());
    writeBytes(dir / "named.scr", png);
    drop(dir / "named.scr");
    EXPECT_TRUE(std::equal(png.begin(), png.begin() + 100, state.screen.begin()));
    EXPECT_EQ(platform.statuses.back(), "named.scr");
    png.resize(ScreenImageSize, 0);
    writeBytes(dir / "sized.png", png);
    drop(dir / "sized.png");
    EXPECT_TRUE(std::equal(png.begin(), png.end(), state.screen.begin()));
    EXPECT_EQ(platform.statuses.back(), "sized.png");
}

}  // namespace
}  // namespace blokaro::test
