// Video clips dropped on the window (or named to it): the first frame shown
// once converted while the rest are converted in the background, Page Down
// waiting for a frame not converted yet, and the clip's failures in the
// status line. The clips are made here by FFmpeg's encoders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "clip_encoder.h"
#include "colour/screen_converter.h"
#include "image/image_decoder.h"
#include "picture_encoders.h"
#include "shell_fixture.h"

namespace blokaro::test {
namespace {

std::vector<RgbaImage> noisyFrames(int count) {
    std::vector<RgbaImage> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(noisyPicture(40, 30, 11u + static_cast<unsigned>(i)));
        for (std::size_t p = 3; p < frames.back().pixels.size(); p += 4) frames.back().pixels[p] = 255;
    }
    return frames;
}

// What a drop of the frame as a PNG picture shows.
ScreenImage screenOf(const RgbaImage& frame) {
    const Bytes png = encodeRgbaPng(frame);
    PictureToScreen converter(ScreenOptions{});
    ScreenImage made{};
    ScreenSink sink(converter, [&made](const ScreenImage& screen) -> Result<void> {
        made = screen;
        return {};
    });
    EXPECT_TRUE(decodeImageBytes(png.data(), png.size(), sink).ok());
    return made;
}

class ClipDrop : public ShellFixture {
protected:
    void SetUp() override { state.videoHelper = BLOKARO_VIDEO_HELPER; }
    void step(int by) {
        platform.events.push_back(FrameStepEvent{by});
        run();
    }
    // A lossless clip of the frames, so that each shows as its PNG would.
    std::string clipOf(const std::vector<RgbaImage>& frames, const std::string& name = "clip.mkv") {
        ClipRecipe recipe;
        recipe.frames = frames;
        EXPECT_TRUE(writeClip(recipe, dir / name));
        return dir / name;
    }
    const std::string& status() const { return platform.statuses.back(); }
};

TEST_F(ClipDrop, TheFirstFrameShowsBeforeTheRestAreConvertedAndPageDownWaits) {
    const std::vector<RgbaImage> frames = noisyFrames(4);
    const std::string clip = clipOf(frames);
    const ScreenImage before = state.screen;
    platform.stepped = true;
    drop(clip);
    EXPECT_EQ(status(), "clip.mkv: video, converting the first frame");
    EXPECT_TRUE(state.screen == before) << "the picture shown stays until the first frame is converted";
    step(1);  // before any frame
    EXPECT_EQ(status(), "clip.mkv: video, converting the first frame, waiting for frame 2");

    // The conversion holds in its first post: one frame converted.
    platform.waitForPosts(1);
    run();
    EXPECT_TRUE(state.screen == screenOf(frames[0]));
    EXPECT_EQ(status(), "clip.mkv: Matroska video, frame 1 of 1 so far, waiting for frame 2");
    step(-1);  // Page Up gives up the wait
    EXPECT_EQ(status(), "clip.mkv: Matroska video, frame 1 of 1 so far");
    const std::size_t draws = platform.draws.size();
    step(1);
    EXPECT_EQ(status(), "clip.mkv: Matroska video, frame 1 of 1 so far, waiting for frame 2");
    EXPECT_EQ(platform.draws.size(), draws) << "nothing redrawn while waiting";
    step(1);  // a further Page Down waits for the same frame
    EXPECT_EQ(status(), "clip.mkv: Matroska video, frame 1 of 1 so far, waiting for frame 2");

    platform.letPostsGo(1);
    platform.waitForPosts(2);
    run();
    EXPECT_TRUE(state.screen == screenOf(frames[1])) << "the frame waited for shows once converted";
    EXPECT_EQ(status(), "clip.mkv: Matroska video, frame 2 of 2 so far");

    platform.finishBackground();
    run();
    EXPECT_EQ(status(), "clip.mkv: Matroska video, frame 2 of 4");
    EXPECT_TRUE(state.screen == screenOf(frames[1])) << "frames converted later do not move the one shown";
    for (std::size_t i = 2; i < 4; ++i) {
        step(1);
        EXPECT_TRUE(state.screen == screenOf(frames[i])) << i;
    }
    EXPECT_EQ(status(), "clip.mkv: Matroska video, frame 4 of 4");
    const std::size_t shown = platform.statuses.size();
    step(1);  // nothing past the end, and no waiting: the clip is whole
    EXPECT_EQ(platform.statuses.size(), shown);
    step(-1);
    EXPECT_TRUE(state.screen == screenOf(frames[2]));
    EXPECT_EQ(status(), "clip.mkv: Matroska video, frame 3 of 4");
}

TEST_F(ClipDrop, ANewDropOrTheWindowsCloseStopsTheConversion) {
    const std::vector<RgbaImage> frames = noisyFrames(3);
    const std::string clip = clipOf(frames);
    platform.stepped = true;
    drop(clip);
    platform.waitForPosts(1);  // the conversion holds with a frame ready
    writeBytes(dir / "next.scr", Bytes(ScreenImageSize, 0x55));
    drop(dir / "next.scr");
    const ScreenImage dropped = state.screen;
    platform.finishBackground();
    run();  // what the stopped conversion posted is ignored
    EXPECT_EQ(status(), "next.scr");
    EXPECT_TRUE(state.screen == dropped);
    EXPECT_EQ(state.frames.count, 1u);

    // Named on the command line it loads as a drop does; closing the
    // window ends the conversion, and the program with it.
    FakePlatform started;
    started.stepped = true;
    AppState startedState;
    startedState.videoHelper = BLOKARO_VIDEO_HELPER;
    runProgram(started, startedState, {clip});
    EXPECT_EQ(started.statuses, (std::vector<std::string>{"clip.mkv: video, converting the first frame"}));
    started.finishBackground();  // returns: the conversion saw it was stopped
    EXPECT_FALSE(startedState.clip.running());

    // Nor is a helper that has gone silent waited for (here: for ever, after
    // the clip opened).
    const std::string silent = dir / "silent-helper";
    const std::string script = "#!/bin/sh\nprintf 'blokaro-video 1\\nclip MP4 h264 0\\n'\nexec sleep 600\n";
    writeBytes(silent, Bytes(script.begin(), script.end()));
    ::chmod(silent.c_str(), 0755);
    FakePlatform closed;
    AppState closedState;
    closedState.videoHelper = silent;
    runProgram(closed, closedState, {clip});
    closed.finishBackground();
    EXPECT_EQ(closed.postCount(), 0u);
}

TEST_F(ClipDrop, AClipThatFailsSaysWhyInTheStatusLineAndOffersNoFrames) {
    const std::string whole = clipOf(noisyFrames(6), "whole.mkv");
    Bytes cut = readBytes(whole);
    cut.resize(cut.size() / 2);
    writeBytes(dir / "cut.mkv", cut);
    Bytes head = cut;
    head.resize(64);
    writeBytes(dir / "head.mkv", head);
    const struct {
        const char* name;
        const char* helper;
        const char* status;
    } cases[] = {
        {"cut.mkv", BLOKARO_VIDEO_HELPER, "cut.mkv: damaged video (File ended prematurely)"},
        {"head.mkv", BLOKARO_VIDEO_HELPER, "head.mkv: damaged video"},
        {"whole.mkv", "/nonexistent/blokaro-video",
         "whole.mkv: the video helper blokaro-video is not installed beside this program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.videoHelper = c.helper;
        drop(dir / c.name);
        platform.finishBackground();
        run();
        EXPECT_EQ(status().substr(0, std::string(c.status).size()), c.status);
        EXPECT_EQ(state.frames.count, 0u);
        const std::size_t shown = platform.statuses.size();
        step(1);
        EXPECT_EQ(platform.statuses.size(), shown) << "no frames to step to";
    }
}

// The frame budget of an animated GIF's drop: 10000.
TEST_F(ClipDrop, AClipOfMoreFramesThanTheBudgetIsRefused) {
    ClipRecipe recipe;
    recipe.count = 10001;
    recipe.paint = [](int, RgbaImage& frame) { frame = solidImage(16, 16, 90, 30, 200); };
    recipe.lastDuration = 10;
    for (int i = 0; i < recipe.count; ++i) recipe.times.push_back(i * 10);
    ASSERT_TRUE(writeClip(recipe, dir / "long.mkv"));
    drop(dir / "long.mkv");
    platform.finishBackground();
    run();
    EXPECT_EQ(status(), "long.mkv: video of more than 10000 frames");
    EXPECT_EQ(state.frames.count, 0u);
}

}  // namespace
}  // namespace blokaro::test
