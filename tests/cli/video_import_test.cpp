// import of video clips made by FFmpeg's encoders, against the same frames
// given as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cli_runner.h"
#include "clip_encoder.h"
#include "fixtures.h"
#include "image/image_decoder.h"
#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"

namespace blokaro::test {
namespace {

// Smooth, moving colour ramps: what a lossy codec keeps well.
RgbaImage rampFrame(int width, int height, int shift) {
    // The loops below write only the three colour bytes; the fourth stays as solidImage left it.
    RgbaImage image = solidImage(width, height, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            // The extra 40 in the divisor leaves room for the shift: up to 40 the value cannot
            // pass 255 and wrap. At width 160 and shift 20 the last column gets 179 * 255 / 200 =
            // 228.
            p[0] = static_cast<std::uint8_t>((x + shift) * 255 / (width + 40));
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            // Rises to the right and falls downwards in steps of four pixels: at 160 x 120 it runs
            // from 128 - 29 = 99 in the bottom left corner to 128 + 39 = 167 in the top right.
            p[2] = static_cast<std::uint8_t>(128 + (x - y) / 4);
        }
    return image;
}

std::vector<RgbaImage> noisyFrames(int count, int width, int height) {
    std::vector<RgbaImage> frames;
    for (int i = 0; i < count; ++i) {
        // Each frame passes a different number, 77, 78 and so on. The tests that choose frames can
        // notice a wrong choice only when the frames differ.
        frames.push_back(noisyPicture(width, height, 77u + static_cast<unsigned>(i)));
        // A clip has no alpha.
        for (std::size_t p = 3; p < frames.back().pixels.size(); p += 4) frames.back().pixels[p] = 255;
    }
    return frames;
}

// The expected cells come from the converter itself, so the tests compare how a picture reaches it
// and not the conversion. Where import runs without options, the default ChunkingOptions must
// agree with the command's own defaults.
ChunkImage chunkOf(const RgbaImage& frame, const ChunkingOptions& options = {}) {
    ChunkImage chunk{};
    PictureToChunk(options).convert(frame, chunk);
    return chunk;
}

// Lays the chunks end to end with nothing between them, which is the form expected of a .chk of
// several frames. An index may repeat: {0, 1, 1, 1, 3} gives five chunks. Indices are not checked
// against the number of frames.
Bytes chunksOf(const std::vector<RgbaImage>& frames, const std::vector<int>& chosen) {
    Bytes bytes;
    for (const int i : chosen) {
        const ChunkImage chunk = chunkOf(frames[static_cast<std::size_t>(i)]);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

// The delays of a GIF's graphic control blocks, in order.
std::vector<int> gifDelays(const Bytes& gif) {
    std::vector<int> delays;
    // Looks for the block's three opening bytes instead of parsing the file. A flags byte follows
    // them, then the delay in hundredths, low byte first: 19 00 reads as 25. The loop bound keeps
    // i + 5 inside the data.
    for (std::size_t i = 0; i + 6 < gif.size(); ++i)
        if (gif[i] == 0x21 && gif[i + 1] == 0xF9 && gif[i + 2] == 0x04) delays.push_back(gif[i + 4] | gif[i + 5] << 8);
    return delays;
}

RgbaImage turnedClockwise(const RgbaImage& image) {
    // Width and height change places, and pixel (x, y) moves to row x, column height - 1 - y. In a
    // picture 64 high the top left pixel lands in column 63 of row 0, the top right corner.
    RgbaImage turned = solidImage(image.height, image.width, 0, 0, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            std::copy_n(image.row(y) + 4 * x, 4, turned.row(x) + 4 * (image.height - 1 - y));
    return turned;
}

// Each cell's level within one of the other's.
void expectWithinALevel(const Bytes& got, const Bytes& expected) {
    // The loop indexes both by the same i, so a difference in size has to end the helper here.
    ASSERT_EQ(got.size(), expected.size());
    // Each byte holds two cells of four bits, compared one by one. 0x7A against 0x69 gives 10 to 9
    // and 7 to 6, so the worst is 1 and passes, though the bytes differ by 17. Keeping the maximum
    // reports one failure instead of one for each cell.
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (const int shift : {0, 4})
            worst = std::max(worst, std::abs(((got[i] >> shift) & 15) - ((expected[i] >> shift) & 15)));
    EXPECT_LE(worst, 1);
}

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by the
// next.
class CliVideoImport : public ::testing::Test {
protected:
    // The frames as PNG files, named in order.
    std::vector<std::string> pngsOf(const std::vector<RgbaImage>& frames) {
        // Names depend on the index alone, so a second call in the same test writes over
        // frame0.png and those after it.
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            paths.push_back(folder / ("frame" + std::to_string(i) + ".png"));
            writeBytes(paths.back(), encodeRgbaPng(frames[i]));
        }
        return paths;
    }

    // --force: a GIF OUTPUT of a case before is replaced.
    CliRun import(std::vector<std::string> words) {
        // Put in front, so the caller's operands keep their order and OUTPUT stays the last word.
        // The vector is a copy: a caller can change its own words and run them again.
        words.insert(words.begin(), {"import", "--force"});
        return runCli(words);
    }

    ScratchFolder folder;
};

// A lossless clip is its frames: every output kind and option gives the
// bytes its frames give as PNG files; an audio stream beside changes nothing.
TEST_F(CliVideoImport, ALosslessClipGivesWhatItsFramesGiveAsPictures) {
    // Noise leaves no room for a loss or a swapped frame to go unnoticed in the byte comparison.
    const std::vector<RgbaImage> frames = noisyFrames(4, 120, 70);
    const std::vector<std::string> pngs = pngsOf(frames);
    struct Case {
        std::string container;
        bool withAudio;
        std::vector<std::string> options;
        std::string output;
    };
    // The rows mix containers, sound, options and output kinds. A new row must use options that
    // mean the same for a clip and for pictures, as both runs get them.
    const std::vector<Case> cases{
        {"matroska", false, {}, "out.chk"},
        {"matroska", true, {"--dither=ordered", "--fit=cover"}, "out.scr"},
        {"avi", false, {"--normalize", "--gamma=1.5", "--invert"}, "out.chk"},
        {"matroska", false, {"--fit=stretch"}, "out.png"},
        {"matroska", true, {"--as=screen", "--report"}, "out.scr"},
        {"avi", false, {"--as=screen", "--dither=none", "--fit=cover"}, "out.gif"},
        {"matroska", false, {}, "out.gif"},
    };
    for (const Case& c : cases) {
        // The codec stays at the recipe's default, which has to be a lossless one for the outputs
        // to match byte for byte.
        ClipRecipe recipe;
        recipe.container = c.container;
        recipe.frames = frames;
        recipe.withAudio = c.withAudio;
        // The ending names no container, so the clip has to be recognised by its content.
        const std::string clip = folder / "clip.bin";
        ASSERT_TRUE(writeClip(recipe, clip));
        std::vector<std::string> words = c.options;
        words.push_back(clip);
        words.push_back(folder / ("clip-" + c.output));
        const CliRun fromClip = import(words);
        ASSERT_EQ(fromClip.exitCode, 0) << fromClip.err;
        EXPECT_EQ(fromClip.err, "");
        // The clip's 100 ms frames are the pictures' --delay=10.
        words = c.options;
        words.push_back("--delay=10");
        words.insert(words.end(), pngs.begin(), pngs.end());
        words.push_back(folder / ("png-" + c.output));
        const CliRun fromPictures = import(words);
        ASSERT_EQ(fromPictures.exitCode, 0);
        EXPECT_EQ(fromClip.out, fromPictures.out);  // --report's errors
        const Bytes got = readBytes(folder / ("clip-" + c.output));
        // Two empty files would pass the comparison that follows.
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, readBytes(folder / ("png-" + c.output)))
            << c.container << " " << c.output << " " << ::testing::PrintToString(gifDelays(got));
    }
}

// A YUV clip goes through swscale's conversion: each cell within a level of
// its source frame's.
TEST_F(CliVideoImport, ALossyClipIsWithinALevelOfItsFrames) {
    std::vector<RgbaImage> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(rampFrame(160, 120, 10 * i));
    for (const ClipCodec codec : {ClipCodec::Mpeg4, ClipCodec::H264}) {
        ClipRecipe recipe;
        recipe.codec = codec;
        // The container goes with the codec, and its name also serves below to tell which round
        // failed.
        recipe.container = codec == ClipCodec::H264 ? "mp4" : "avi";
        recipe.frames = frames;
        const std::string clip = folder / "clip.bin";
        ASSERT_TRUE(writeClip(recipe, clip));
        // Dithering could turn a small colour error into cells that differ by more than one level,
        // so both sides go without it.
        const CliRun run = import({"--dither=none", clip, folder / "out.chk"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Failures inside expectWithinALevel are reported at its own lines; the trace adds which
        // clip they belong to.
        SCOPED_TRACE(recipe.container);
        ChunkingOptions plain;
        plain.dither = Dither::None;
        Bytes expected;
        for (const RgbaImage& frame : frames) {
            const ChunkImage chunk = chunkOf(frame, plain);
            expected.insert(expected.end(), chunk.begin(), chunk.end());
        }
        expectWithinALevel(readBytes(folder / "out.chk"), expected);
    }
}

// Frames at 0, 100, 350 and 400 ms, the last shown 100 ms.
class CliVideoTimes : public CliVideoImport {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can rely on the clip
    // being there.
    void SetUp() override {
        frames = noisyFrames(4, 64, 48);
        ClipRecipe recipe;
        recipe.frames = frames;
        recipe.times = {0, 100, 350, 400};
        ASSERT_TRUE(writeClip(recipe, clip));
    }
    std::vector<RgbaImage> frames;
    // Built from the base class's folder, which is already constructed when this initialiser runs.
    const std::string clip = folder / "clip.mkv";
};

TEST_F(CliVideoTimes, FpsStartAndDurationChooseTheFramesOnShow) {
    struct Case {
        std::vector<std::string> options;
        // Indices into frames, in output order; a frame on show at several ticks appears several
        // times.
        std::vector<int> chosen;
        std::vector<int> delays;  // of the .gif, in hundredths
    };
    // With --fps=10 the ticks fall at 0, 100, 200, 300 and 400 ms, so frame 1 is taken three times
    // and frame 2, on show from 350 to 400, is missed. Without --fps the frames keep their own
    // times, cut to the window: from 120 to 420 ms frame 1 has 230 ms left, frame 2 its 50 and
    // frame 3 only 20. A last tick is cut as well: from 200 ms at 5 a second, the tick at 400
    // lasts until the clip ends at 500.
    const std::vector<Case> cases{
        {{}, {0, 1, 2, 3}, {10, 25, 5, 10}},
        {{"--fps=10"}, {0, 1, 1, 1, 3}, {10, 10, 10, 10, 10}},
        {{"--fps=4"}, {0, 1}, {25, 25}},
        {{"--start=0.12", "--duration=0.3"}, {1, 2, 3}, {23, 5, 2}},
        {{"--start=0.2", "--duration=0.3", "--fps=5"}, {1, 3}, {20, 10}},
        {{"--start=0.45"}, {3}, {}},  // one frame: a still GIF
        // Frames at 30 a second: each a third of 10 hundredths, the total kept.
        {{"--fps=30", "--duration=0.1"}, {0, 0, 0}, {3, 4, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.options;
        words.push_back(clip);
        words.push_back(folder / "out.chk");
        const CliRun run = import(words);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readBytes(folder / "out.chk"), chunksOf(frames, c.chosen)) << ::testing::PrintToString(c.options);
        // The .chk expected above is cells alone, without times, so the same command runs again
        // with a GIF to show the delays.
        words.back() = folder / "out.gif";
        ASSERT_EQ(import(words).exitCode, 0);
        EXPECT_EQ(gifDelays(readBytes(folder / "out.gif")), c.delays) << ::testing::PrintToString(c.options);
    }
    // --delay gives every frame its own time.
    ASSERT_EQ(import({"--delay=7", clip, folder / "out.gif"}).exitCode, 0);
    EXPECT_EQ(gifDelays(readBytes(folder / "out.gif")), (std::vector<int>{7, 7, 7, 7}));
}

TEST_F(CliVideoTimes, AClipAmongPicturesKeepsTheirDelay) {
    const std::vector<std::string> pngs = pngsOf({frames[0]});
    ASSERT_EQ(import({pngs[0], clip, pngs[0], folder / "out.gif"}).exitCode, 0);
    // The pictures on both sides get 4 hundredths, while the clip's four frames between them keep
    // 10, 25, 5 and 10.
    EXPECT_EQ(gifDelays(readBytes(folder / "out.gif")), (std::vector<int>{4, 10, 25, 5, 10, 4}));
}

TEST_F(CliVideoTimes, RefusalsLeaveTheOutputUntouched) {
    const std::string output = folder / "out.chk";
    // Three bytes that no successful import would write, so both a new output and a truncated one
    // show up.
    const Bytes kept{1, 2, 3};
    const std::string picture = pngsOf({frames[0]})[0];
    // 12 s of two small frames.
    const std::string longClip = folder / "long.mkv";
    ClipRecipe recipe;
    recipe.frames = noisyFrames(2, 16, 16);
    // The limit of 10000 frames needs a long clip: 11 s at 1000 a second ask for 11000, where the
    // fixture's half second would give 500. Two tiny frames held for 6 s each keep the file small.
    recipe.times = {0, 6000};
    recipe.lastDuration = 6000;
    ASSERT_TRUE(writeClip(recipe, longClip));
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string err;
    };
    // Status 2 goes with a usage error, status 1 with a clip that cannot give what was asked. The
    // first row starts exactly where the clip ends, 400 + 100 ms, so the end itself already counts
    // as past it.
    const std::vector<Case> cases{
        {{"--start=0.5", clip}, 1, "blokaro-cli: " + clip + ": --start=0.50 lies past the end of the clip (0.50 s)\n"},
        {{"--fps=2", picture},
         2,
         "blokaro-cli import: --fps, --start and --duration choose the frames of a video INPUT, and no INPUT is one\n"},
        {{"--fps=0", clip}, 2, "blokaro-cli import: invalid value '0' for --fps (more than 0, up to 1000)\n"},
        {{"--start=-1", clip},
         2,
         "blokaro-cli import: invalid value '-1' for --start (seconds from 0, as 12 or 1.5)\n"},
        {{"--duration=0", clip},
         2,
         "blokaro-cli import: invalid value '0' for --duration (seconds more than 0, as 3 or 0.5)\n"},
        {{"--fps=1000", "--duration=11", longClip},
         1,
         "blokaro-cli: " + longClip +
             ": video of more than 10000 frames (choose fewer with --fps, --start or --duration)\n"},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so damage done by one does not show up as a failure of the
        // next.
        writeBytes(output, kept);
        std::vector<std::string> words = c.words;
        words.push_back(output);
        const CliRun run = import(words);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // A usage error prints the usage after its line.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(readBytes(output), kept) << c.err;
    }
}

// A clip turned, or with wide pixels, as a player shows it.
TEST_F(CliVideoImport, RotationAndPixelAspectAreHonoured) {
    // Width and height differ, so a turn that forgot to exchange them would show.
    const RgbaImage frame = rampFrame(96, 64, 0);
    ClipRecipe turned;
    turned.container = "mov";
    turned.frames = {frame};
    turned.rotation = 90;
    ASSERT_TRUE(writeClip(turned, folder / "turned.mov"));
    const CliRun run = import({folder / "turned.mov", folder / "turned.chk"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A quarter turn only moves pixels, so the chunks must be equal and no tolerance is given.
    EXPECT_EQ(readBytes(folder / "turned.chk"), chunksOf({turnedClockwise(frame)}, {0}));

    // A ramp of 48 x 64 pixels twice as wide as high shows as the ramp of
    // 96 x 64 (each wide pixel's centre between two narrow ones).
    RgbaImage narrow = solidImage(48, 64, 0, 0, 0);
    RgbaImage wide = solidImage(96, 64, 0, 0, 0);
    for (int y = 0; y < 64; ++y) {
        // Grey rises by 4 for each wide pixel, from 40 to 40 + 4 * 47 = 228.
        for (int x = 0; x < 48; ++x) std::fill_n(narrow.row(y) + 4 * x, 3, static_cast<std::uint8_t>(40 + 4 * x));
        // Wide pixel x covers columns 2x and 2x + 1, and its value belongs halfway between them:
        // pixel 10 is 80, columns 20 and 21 are 79 and 81. The clamp holds the outermost columns,
        // 39 and 229 by the formula, at the edge pixels' 40 and 228, since there is nothing beyond
        // to blend with.
        for (int x = 0; x < 96; ++x)
            std::fill_n(wide.row(y) + 4 * x, 3, static_cast<std::uint8_t>(std::clamp(39 + 2 * x, 40, 228)));
    }
    ClipRecipe stretched;
    stretched.frames = {narrow};
    stretched.aspectNum = 2;
    ASSERT_TRUE(writeClip(stretched, folder / "wide.mkv"));
    ASSERT_EQ(import({"--dither=none", folder / "wide.mkv", folder / "wide.chk"}).exitCode, 0);
    ChunkingOptions plain;
    plain.dither = Dither::None;
    const ChunkImage expected = chunkOf(wide, plain);
    // Widening computes new pixels, and its rounding may differ from the ramp drawn here, hence a
    // level of tolerance.
    expectWithinALevel(readBytes(folder / "wide.chk"), Bytes(expected.begin(), expected.end()));
}

TEST_F(CliVideoImport, ADamagedClipOrOneWithoutVideoFailsInOneLine) {
    ClipRecipe recipe;
    recipe.frames = noisyFrames(6, 64, 48);
    ASSERT_TRUE(writeClip(recipe, folder / "whole.mkv"));
    Bytes cut = readBytes(folder / "whole.mkv");
    // Half the file leaves a readable start, so the damage is met only while the frames are being
    // read.
    cut.resize(cut.size() / 2);
    writeBytes(folder / "cut.mkv", cut);
    ASSERT_TRUE(writeAudioOnly(folder / "sound.mka"));
    // The container's start only: no stream in it opens.
    Bytes head = readBytes(folder / "whole.mkv");
    head.resize(40);
    writeBytes(folder / "head.mkv", head);
    // Each reason is matched as the text right after the path. The last one stops early, leaving
    // the detail in brackets open.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"cut.mkv", ": damaged video (File ended prematurely)\n"},
        {"sound.mka", ": no video stream in the file\n"},
        {"head.mkv", ": damaged video"},
    };
    const std::string output = folder / "out.gif";
    for (const auto& [name, reason] : cases) {
        writeBytes(output, {9});
        // The whole clip comes first, so import has already met good frames when the second input
        // fails, and must still leave OUTPUT alone.
        const CliRun run = import({folder / "whole.mkv", folder / name, output});
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_EQ(run.err.rfind("blokaro-cli: " + (folder / name) + reason, 0), 0u) << run.err;
        // Exactly one line break: messages logged by the decoding libraries must not reach
        // standard error too.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(readBytes(output), Bytes{9}) << name;
    }
}

}  // namespace
}  // namespace blokaro::test
