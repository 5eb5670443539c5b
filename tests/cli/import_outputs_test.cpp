// import's frame writers on a stream that refuses every byte: each kind of
// output fails at the call that first writes, with the system's errno in
// its Failure, for chunk frames and screens alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/import_outputs.h"
#include "fixtures.h"

namespace blokaro::test {
namespace {

struct FullDevice {
    FullDevice() : stream(std::fopen("/dev/full", "wb")) {
        // Unbuffered, so that a write fails in the call that makes it.
        if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    ~FullDevice() {
        if (stream != nullptr) std::fclose(stream);
    }
    std::FILE* stream;
};

// The call that fails: the first frame's add, the second's, or finish.
enum class FailsAt { FirstFrame, SecondFrame, Finish };

template <typename Frame>
void expectFailureAt(cli::FrameWriter<Frame>& frames, const Frame& frame, FailsAt failsAt, const std::string& output) {
    SCOPED_TRACE(output);
    const Result<void> first = frames.add(frame);
    const Result<void> second = first ? frames.add(frame) : first;
    const Result<void> finished = second ? frames.finish() : second;
    const Result<void>& failed = failsAt == FailsAt::FirstFrame    ? first
                                 : failsAt == FailsAt::SecondFrame ? second
                                                                   : finished;
    EXPECT_EQ(first.ok(), failsAt != FailsAt::FirstFrame);
    EXPECT_EQ(second.ok(), failsAt == FailsAt::Finish);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().what, Failed::Writing);
    EXPECT_EQ(failed.failure().error, ENOSPC);
}

const struct {
    const char* output;
    FailsAt failsAt;
} Outputs[] = {
    // Frames go out as they come; a preview waits for the end, a GIF for a
    // second frame to tell a still image from an animation.
    {"out.chk", FailsAt::FirstFrame}, {"out.scr", FailsAt::FirstFrame}, {"out.png", FailsAt::Finish},
    {"out.bmp", FailsAt::Finish},     {"out.jpg", FailsAt::Finish},     {"out.gif", FailsAt::SecondFrame},
};

TEST(ImportFrameWriters, ChunkFramesFailWithTheSystemsReason) {
    const cli::ImportColours colours{patternScreen(), true};
    for (const auto& c : Outputs) {
        FullDevice full;
        ASSERT_NE(full.stream, nullptr);
        const auto frames = cli::makeFrameWriter(*cli::importOutputFor(c.output), full.stream, colours, 4);
        ASSERT_NE(frames, nullptr) << c.output;
        expectFailureAt(*frames, patternChunk(), c.failsAt, c.output);
    }
}

TEST(ImportFrameWriters, ScreensFailWithTheSystemsReason) {
    for (const auto& c : Outputs) {
        FullDevice full;
        ASSERT_NE(full.stream, nullptr);
        const auto frames = cli::makeScreenFrameWriter(*cli::importOutputFor(c.output), full.stream, 4);
        if (std::string(c.output) == "out.chk") {
            EXPECT_EQ(frames, nullptr) << "a chunk picture is no screen output";
            continue;
        }
        ASSERT_NE(frames, nullptr) << c.output;
        expectFailureAt(*frames, patternScreen(), c.failsAt, c.output);
    }
}

// Import never finishes a file without a frame; a writer asked to writes nothing.
TEST(ImportFrameWriters, APreviewOrGifOfNoFrameFailsWithoutWriting) {
    for (const char* output : {"out.png", "out.gif"}) {
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        const auto frames = cli::makeScreenFrameWriter(*cli::importOutputFor(output), stream, 4);
        const Result<void> finished = frames->finish();
        ASSERT_FALSE(finished) << output;
        EXPECT_EQ(finished.failure().what, Failed::Input) << output;
        std::fflush(stream);
        EXPECT_EQ(std::ftell(stream), 0) << output;
        std::fclose(stream);
    }
}

}  // namespace
}  // namespace blokaro::test
