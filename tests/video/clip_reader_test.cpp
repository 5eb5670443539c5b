// The reader against stand-ins for the helper: what it makes of a crash,
// of words out of protocol, of a sink that gives up, and of good frames.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <atomic>
#include <string>

#include "scratch_folder.h"
#include "video/clip_reader.h"

namespace blokaro::test {
namespace {

// Keeps every picture's pixels; fails at the frame numbered failAt.
class KeptPictures final : public PictureSink {
public:
    Result<void> startPicture(int width, int height, RowOrder) override {
        pictures.push_back({width, height, {}});
        return {};
    }
    void takeRow(const std::uint8_t* rgba) override {
        auto& pixels = pictures.back().pixels;
        pixels.insert(pixels.end(), rgba, rgba + 4 * pictures.back().width);
    }
    Result<void> finishPicture() override {
        if (static_cast<int>(pictures.size()) == failAt) return Failure{Failed::Writing, 28, {}};
        return {};
    }
    Result<void> takeFrame(const RgbaImage&, std::span<const PixelRect>) override { return {}; }

    std::vector<RgbaImage> pictures;
    int failAt = -1;
};

class ClipReader : public ::testing::Test {
protected:
    // A helper that runs the shell script.
    std::string helper(const std::string& script) {
        const std::string path = folder / "helper";
        const std::string text = "#!/bin/sh\n" + script + "\n";
        writeBytes(path, Bytes(text.begin(), text.end()));
        ::chmod(path.c_str(), 0755);
        return path;
    }

    Result<void> read(const std::string& helperPath) {
        video::ClipReading reading;
        reading.helper = helperPath;
        reading.note = [this](const video::ClipTiming& timing) -> Result<void> {
            timings.push_back(timing);
            return {};
        };
        return video::readClip(folder / "clip.mp4", reading, sink);
    }

    ScratchFolder folder;
    KeptPictures sink;
    std::vector<video::ClipTiming> timings;
};

constexpr const char* Greeting = "printf 'blokaro-video 1\\nclip MP4 h264\\n'";
// A 2 x 1 frame, red then blue, at 0 for 40 ms.
constexpr const char* OneFrame = "printf 'frame 2 1 0 40000\\n\\377\\000\\000\\000\\000\\377'";

TEST_F(ClipReader, FramesBecomeStillPicturesWithTheirTimes) {
    const Result<void> result = read(helper(std::string(Greeting) + "\n" + OneFrame + "\n" + OneFrame + "\necho end"));
    ASSERT_TRUE(result.ok()) << result.failure().detail;
    ASSERT_EQ(sink.pictures.size(), 2u);
    EXPECT_EQ(sink.pictures[0].width, 2);
    EXPECT_EQ(sink.pictures[0].pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_EQ(timings[1].duration, 40000);
}

TEST_F(ClipReader, AHelperThatFailsOrMisbehavesFailsTheClipInOneLine) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {std::string(Greeting) + "\necho 'error damaged video (bad)'; exit 1", "damaged video (bad)"},
        {std::string(Greeting) + "\nkill -SEGV $$", "the video decoder stopped on signal 11 (Segmentation fault)"},
        {std::string(Greeting) + "\n" + OneFrame + "\nexit 3",
         "the video decoder stopped without finishing (exit status 3)"},
        {std::string(Greeting) + "\necho 'frame 0 1 0 0'",
         "the video decoder said what it should not: 'frame 0 1 0 0'"},
        {std::string(Greeting) + "\necho 'frame 99999 1 0 0'",
         "the video decoder said what it should not: 'frame 99999 1 0 0'"},
        {"echo hello", "the video decoder said what it should not: 'hello'"},
        {"exit 0", "the video decoder stopped without finishing (exit status 0)"},
        // A frame cut short.
        {std::string(Greeting) + "\nprintf 'frame 2 1 0 40000\\n\\377'",
         "the video decoder stopped without finishing (exit status 0)"},
    };
    for (const auto& [script, detail] : cases) {
        const Result<void> result = read(helper(script));
        ASSERT_FALSE(result.ok()) << script;
        EXPECT_EQ(result.failure().what, Failed::Input);
        EXPECT_EQ(result.failure().detail, detail) << script;
    }
    const Result<void> missing = read(folder / "none");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().detail, "the video helper blokaro-video is not installed beside this program");
}

// The sink's failure comes back as it was, and the helper, still writing
// (here: waiting for ever), is stopped rather than waited for.
TEST_F(ClipReader, ASinkThatFailsStopsTheHelper) {
    sink.failAt = 1;
    const std::string pidFile = folder / "pid";
    const Result<void> result =
        read(helper("echo $$ > '" + pidFile + "'\n" + Greeting + "\n" + OneFrame + "\nexec sleep 600"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().what, Failed::Writing);
    EXPECT_EQ(result.failure().error, 28);
    const Bytes pid = readBytes(pidFile);
    ASSERT_FALSE(pid.empty());
    // Gone, and waited for: no such process any more.
    EXPECT_NE(::kill(std::stoi(std::string(pid.begin(), pid.end())), 0), 0);
}

// Asked to stop while the helper is silent (here: waiting for ever after the
// clip opened), the reader does not wait for it: the helper is stopped too.
TEST_F(ClipReader, AStopWhileTheHelperIsSilentEndsTheClipAndTheHelper) {
    const std::string pidFile = folder / "pid";
    std::atomic<bool> stop{false};
    video::ClipReading reading;
    reading.helper = helper("echo $$ > '" + pidFile + "'\n" + Greeting + "\nexec sleep 600");
    reading.stop = &stop;
    reading.opened = [&stop](const video::ClipHeader&) { stop = true; };
    const Result<void> result = video::readClip(folder / "clip.mp4", reading, sink);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().what, Failed::Input);
    EXPECT_EQ(result.failure().detail, "stopped");
    EXPECT_TRUE(sink.pictures.empty());
    const Bytes pid = readBytes(pidFile);
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(::kill(std::stoi(std::string(pid.begin(), pid.end())), 0), 0);
}

}  // namespace
}  // namespace blokaro::test
