// import against the decoders, the level choice and the writers run in-process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli_runner.h"
#include "fixtures.h"
#include "hostile_pictures.h"
#include "image/image_decoder.h"
#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"
#include "render/renderers.h"

namespace blokaro::test {
namespace {

Bytes photoPng() { return encodeRgbaPng(wavesPicture()); }

// Three 64 x 48 frames: a growing grey block over black.
Bytes animationGif() { return growingBlockGif({0, 0, 0, 90, 90, 90, 180, 180, 180, 255, 255, 255}); }

// The expected chunk frames of a whole command line: the inputs in order, each giving as many
// frames as it decodes to, so the photo and the animation together give 1 + 3 = 4. A failed decode
// marks the test as failed but still returns the frames made so far, and a caller's at(0) then
// throws if there are none.
std::vector<ChunkImage> framesOf(const std::vector<Bytes>& inputs, const ChunkingOptions& options = {}) {
    std::vector<ChunkImage> frames;
    PictureToChunk converter(options);
    for (const Bytes& input : inputs) {
        const Result<void> outcome =
            decodeImageBytes(input.data(), input.size(), [&](const RgbaImage& frame) -> Result<void> {
                // The frame is added first and converted in place, so frames.back() is the new
                // element and not the one before.
                frames.emplace_back();
                converter.convert(frame, frames.back());
                return {};
            });
        EXPECT_TRUE(outcome.ok()) << outcome.failure().detail;
    }
    return frames;
}

// A null colours pointer selects monochrome. The renderer takes a screen by reference in both
// modes, so a fresh one stands in; that temporary lives until the call returns.
PreviewImage previewOf(const ChunkImage& chunk, const ScreenImage* colours) {
    PreviewImage preview;
    renderChunkPreview(chunk, colours != nullptr ? *colours : newScreenImage(),
                       colours != nullptr ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome, preview);
    return preview;
}

// GoogleTest makes a new object of this class for each test, so every test starts with a scratch
// folder of its own holding the same three input files.
class CliImport : public ::testing::Test {
protected:
    // UsageErrors compares the folder's whole listing with these three names, so a file added here
    // has to be added there too.
    void SetUp() override {
        writeBytes(photo, photoPng());
        writeBytes(animation, animationGif());
        writeBytes(colours, bytesOf(patternScreen()));
    }
    // Must stay the first member: members are initialised in the order of declaration, and the
    // paths below are built from it.
    ScratchFolder folder;
    // Named to mislead: the kind is told by the content.
    const std::string photo = folder / "photo.jpg";
    const std::string animation = folder / "anim.gif";
    const std::string colours = folder / "colours.scr";
};

// The output has no header and nothing between frames, so the expected file is just the frames'
// bytes joined in input order. The upper-case extension must select the same output kind as .chk.
TEST_F(CliImport, ChunkFramesBackToBack) {
    const std::string output = folder / "out.CHK";
    const CliRun run = runCli({"import", photo, animation, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Bytes expected;
    for (const ChunkImage& frame : framesOf({photoPng(), animationGif()}))
        expected.insert(expected.end(), frame.begin(), frame.end());
    // Checks the expectation itself first: if the in-process decoding gave nothing, an empty
    // output could otherwise pass as equal.
    ASSERT_EQ(expected.size(), 4 * ChunkImageSize);
    EXPECT_EQ(readBytes(output), expected);
}

TEST_F(CliImport, OptionsChangeTheLevelsAsInProcess) {
    // The first row, without options, is the default that the others are compared with at the end.
    // Values are given both as --name=value and as two words, so both spellings are covered. The
    // --fit=stretch row differs from the default in the fit alone, so it needs a photo whose sides
    // are not 4 to 3, the proportions of the 64 x 48 cells.
    const struct {
        std::vector<std::string> options;
        ChunkingOptions chunking;
    } table[] = {
        {{}, {Dither::Diffuse, false, Fit::Contain}},
        {{"--dither=none"}, {Dither::None, false, Fit::Contain}},
        {{"--invert"}, {Dither::Diffuse, true, Fit::Contain}},
        {{"--fit=cover", "--dither", "none"}, {Dither::None, false, Fit::Cover}},
        {{"--fit=stretch"}, {Dither::Diffuse, false, Fit::Stretch}},
        {{"--dither=ordered"}, {Dither::Ordered, false, Fit::Contain}},
        {{"--gamma=2.2"}, {Dither::Diffuse, false, Fit::Contain, {2.2, std::nullopt}}},
        {{"--gamma", "0.45", "--dither=ordered", "--invert"},
         {Dither::Ordered, true, Fit::Contain, {0.45, std::nullopt}}},
    };
    std::vector<Bytes> results;
    for (const auto& row : table) {
        // The same name in every pass: an existing .chk file is replaced without --force.
        const std::string output = folder / "out.chk";
        std::vector<std::string> arguments{"import"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        arguments.insert(arguments.end(), {photo, output});
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readBytes(output), bytesOf(framesOf({photoPng()}, row.chunking).at(0))) << row.options.size();
        // Kept for the last loop, which compares each row with the first one only; two later rows
        // are not compared with each other.
        results.push_back(readBytes(output));
    }
    // Each option really changes the picture.
    for (std::size_t i = 1; i < results.size(); ++i) EXPECT_NE(results[i], results[0]) << i;
}

// Without a curve, and with the curve that changes nothing, the bytes are the default's.
TEST_F(CliImport, GammaOneIsTheDefaultToTheByte) {
    // These are asserts because the comparisons below mean nothing if the runs fail: two missing
    // outputs could compare as equal.
    ASSERT_EQ(runCli({"import", photo, animation, folder / "default.chk"}).exitCode, 0);
    ASSERT_EQ(runCli({"import", "--gamma=1", photo, animation, folder / "one.chk"}).exitCode, 0);
    ASSERT_EQ(
        runCli({"import", "--gamma=1.000", "--dither=diffuse", photo, animation, folder / "diffuse.chk"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "one.chk"), readBytes(folder / "default.chk"));
    EXPECT_EQ(readBytes(folder / "diffuse.chk"), readBytes(folder / "default.chk"));
}

// 64 x 48 frames of a dim ramp, one lit by a brighter block: the darkest and
// brightest cells of all the frames set the stretch of each.
RgbaImage dimFrame(bool withBlock) {
    RgbaImage image = solidImage(64, 48, 0, 0, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            // The ramp goes from 10 at x = 0 to 10 + 63 / 2 = 41 at x = 63. The block of 120
            // covers x 40 to 63 and y 30 to 47, large enough to fill whole cells. Only the three
            // colour bytes are set; the alpha from solidImage stays.
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(10 + x / 2);
            if (withBlock && x >= 40 && y >= 30) p[0] = p[1] = p[2] = 120;
        }
    return image;
}

TEST_F(CliImport, NormalizeStretchesOverAllFrames) {
    const Bytes dim = encodeRgbaPng(dimFrame(false)), lit = encodeRgbaPng(dimFrame(true));
    writeBytes(folder / "dim.png", dim);
    writeBytes(folder / "lit.png", lit);
    // Works out in-process the range that --normalize should find: one survey sees every frame of
    // every input before range() is asked. The fit is the same as in the conversion options below,
    // so both look at the same cells.
    const auto rangeOf = [](const std::vector<Bytes>& inputs) {
        BrightnessSurvey survey(Fit::Contain);
        for (const Bytes& input : inputs)
            EXPECT_TRUE(decodeImageBytes(input.data(), input.size(), [&](const RgbaImage& frame) -> Result<void> {
                            survey.add(frame);
                            return {};
                        }).ok());
        return survey.range();
    };
    // Both orders of the pair are tried. With dim.png first, its frame has to be stretched by a
    // range that only the later lit.png completes, so converting each frame as it arrives would
    // give different bytes.
    const struct {
        std::vector<std::string> inputs;
        std::vector<Bytes> pictures;
    } table[] = {{{"dim.png"}, {dim}}, {{"dim.png", "lit.png"}, {dim, lit}}, {{"lit.png", "dim.png"}, {lit, dim}}};
    for (const auto& row : table) {
        std::vector<std::string> arguments{"import", "--normalize", "--dither=ordered"};
        for (const std::string& input : row.inputs) arguments.push_back(folder / input);
        arguments.push_back(folder / "out.chk");
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // A gamma of 1 leaves the levels alone, so the range is the only thing that differs from a
        // plain ordered conversion.
        ChunkingOptions options{Dither::Ordered, false, Fit::Contain, {1.0, rangeOf(row.pictures)}};
        Bytes expected;
        for (const ChunkImage& frame : framesOf(row.pictures, options))
            expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(readBytes(folder / "out.chk"), expected) << row.inputs.size();
    }
    // The dim frame alone reaches level 15; beside the lit one it does not.
    ASSERT_EQ(runCli({"import", "--normalize", folder / "dim.png", folder / "alone.chk"}).exitCode, 0);
    ASSERT_EQ(runCli({"import", "--normalize", folder / "dim.png", folder / "lit.png", folder / "both.chk"}).exitCode,
              0);
    // Looks at the first frame only, which is the dim one in both files, and takes the larger of
    // the two levels in each byte: 0x3F holds 15 and 3 and gives 15. Beside the lit frame, the dim
    // one's brightest pixel, 41, lies only 31 of the 110 steps from 10 to 120.
    const auto brightestLevel = [](const Bytes& bytes) {
        int level = 0;
        for (std::size_t i = 0; i < ChunkImageSize; ++i) level = std::max({level, bytes[i] & 15, bytes[i] >> 4});
        return level;
    };
    EXPECT_EQ(brightestLevel(readBytes(folder / "alone.chk")), 15);
    EXPECT_LT(brightestLevel(readBytes(folder / "both.chk")), 15);
}

// --normalize reads every input twice: a pipe is refused before anything is
// read or written, and a damaged input is named from the first reading.
TEST_F(CliImport, NormalizeNeedsInputsThatCanBeReadTwice) {
    const std::string fifo = folder / "frames.fifo";
    // Nothing ever opens the pipe for writing, so an import that simply opened it for reading
    // would wait for ever; the refusal has to come before that.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Bytes damaged = photoPng();
    damaged.resize(damaged.size() / 2);
    writeBytes(folder / "broken.png", damaged);
    const std::string output = folder / "out.chk";
    // Three known bytes stand in the output's place. They must survive, and the listing taken next
    // shows any temporary file left behind.
    writeBytes(output, {1, 2, 3});
    const auto before = folder.entries();
    const struct {
        std::string input, message;
    } table[] = {
        {fifo, fifo + ": --normalize reads each INPUT twice, which a pipe or device does not allow"},
        {folder / "broken.png", (folder / "broken.png") + ": truncated PNG picture"},
    };
    for (const auto& row : table) {
        // A good photo comes first, so the bad input is met only after a usable one, and the
        // output must still be untouched.
        const CliRun run = runCli({"import", "--normalize", photo, row.input, output});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "blokaro-cli: " + row.message + "\n");
        EXPECT_EQ(readBytes(output), (Bytes{1, 2, 3}));
        EXPECT_EQ(folder.entries(), before);
    }
}

// Frames of a still background of soft noise with a bright square moving
// across it. Ordered dithering keeps every cell the square never touches;
// diffusion carries the square's change into the rest of the picture.
Bytes stillBackgroundGif(int frames) {
    // Sixteen greys in steps of 17, from 0 to 255, so index 15 is white.
    GifPicture gif{64, 48, {}, {}};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) gif.palette.push_back(static_cast<std::uint8_t>(i * 17));
    // A fixed seed and unsigned arithmetic, which wraps in a defined way, give the same noise on
    // every run. From 5 the first step gives 1222621274; shifted down by 16 that is 18655, and
    // 18655 % 12 = 7 makes the first index 9. Indices stay within 2 to 13, so the background never
    // has the white of the square.
    std::uint32_t seed = 5;
    std::vector<std::uint8_t> background(64 * 48);
    for (std::uint8_t& index : background) {
        seed = seed * 1103515245u + 12345u;
        index = static_cast<std::uint8_t>(2 + (seed >> 16) % 12);
    }
    for (int n = 0; n < frames; ++n) {
        // Each frame holds the full background and not just the change, so the square leaves no
        // trail. Frame n has it at x 4 + 4n to 11 + 4n: there is room for 14 frames, and a
        // fifteenth would run over the right edge into the next row.
        GifFrame frame{0, 0, 64, 48, background, 0, -1, 0, false, {}};
        for (int y = 4; y < 12; ++y)
            for (int x = 4 + 4 * n; x < 12 + 4 * n; ++x) frame.indices[static_cast<std::size_t>(y * 64 + x)] = 15;
        gif.frames.push_back(frame);
    }
    return encodeGif(gif);
}

TEST_F(CliImport, OrderedDitherKeepsAStillBackground) {
    constexpr int Frames = 8;
    writeBytes(folder / "still.gif", stillBackgroundGif(Frames));
    // One pixel a cell: the square covers cells x 4 + 4 n to 11 + 4 n, y 4 to 11.
    const auto touched = [](int x, int y) { return y >= 4 && y < 12 && x >= 4 && x < 12 + 4 * (Frames - 1); };
    // Converts the animation with one dither and returns the percentage of still cells whose level
    // differs from the frame before, over the 7 pairs of neighbouring frames.
    const auto changedShare = [&](const std::string& dither) {
        const std::string output = folder / (dither + ".chk");
        EXPECT_EQ(runCli({"import", "--dither=" + dither, folder / "still.gif", output}).exitCode, 0);
        const Bytes bytes = readBytes(output);
        // Not an assert, since those cannot be used in a function that returns a value. The loop
        // below tests the size again instead, so a short file is never read past its end; nothing
        // is then compared, and 0 / 0 gives NaN, which fails each check on the result.
        EXPECT_EQ(bytes.size(), Frames * ChunkImageSize);
        int changed = 0, compared = 0;
        for (int n = 1; n < Frames && bytes.size() == Frames * ChunkImageSize; ++n)
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    if (touched(x, y)) continue;
                    // A byte holds two neighbouring cells, the even x in the low four bits and the
                    // odd x in the high four. Cell x = 5, y = 1 is in byte 32 + 2 = 34, shifted by
                    // 4.
                    const std::size_t i = static_cast<std::size_t>(y * 32 + x / 2);
                    const int shift = x % 2 * 4;
                    // The shift binds tighter than the mask, so this is (byte >> shift) & 15.
                    const int now = bytes[static_cast<std::size_t>(n) * ChunkImageSize + i] >> shift & 15;
                    const int before = bytes[static_cast<std::size_t>(n - 1) * ChunkImageSize + i] >> shift & 15;
                    changed += now != before ? 1 : 0;
                    ++compared;
                }
        return 100.0 * changed / compared;
    };
    // Comparing with exactly 0.0 is sound here: with no changed cell the quotient is exactly zero,
    // and a single changed cell makes it larger.
    EXPECT_EQ(changedShare("ordered"), 0.0);
    EXPECT_EQ(changedShare("none"), 0.0);
    const double diffused = changedShare("diffuse");
    EXPECT_GT(diffused, 1.0);
    // Puts the measured share into GoogleTest's report, so that a drift towards the 1 % bound can
    // be seen before the test fails.
    RecordProperty("diffuse_changed_percent", std::to_string(diffused));
    std::printf("diffusion changes %.1f %% of the still cells from frame to frame\n", diffused);
}

TEST_F(CliImport, ScreensAsTheChunkToScreenSaveBuildsThem) {
    const auto frames = framesOf({animationGif()});
    for (const bool withColours : {false, true}) {
        const std::string output = folder / "out.scr";
        std::vector<std::string> arguments{"import", animation, output};
        // The option goes in right after the command word, ahead of the input and output.
        if (withColours) arguments.insert(arguments.begin() + 1, "--colours-from=" + colours);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        Bytes expected;
        for (const ChunkImage& frame : frames) {
            ScreenImage screen{};
            // The coloured screen is passed in both passes; withColours alone decides whether its
            // attributes are used, just as leaving out --colours-from does on the command line.
            chunkToScreenImage(frame, patternScreen(), withColours, screen);
            expected.insert(expected.end(), screen.begin(), screen.end());
        }
        ASSERT_EQ(expected.size(), 3 * ScreenImageSize);
        EXPECT_EQ(readBytes(output), expected) << withColours;
    }
}

// Four frames go in and one picture comes out: the photo is the first input, so the three frames
// of the animation must leave no mark on the file. The mixed-case names check that the extension
// is matched without regard to case.
TEST_F(CliImport, RasterOutputsAreThePreviewOfTheFirstFrame) {
    const ChunkImage first = framesOf({photoPng()}).at(0);
    const ScreenImage screen = patternScreen();
    const struct {
        std::string output;
        RasterFormat format;
        bool withColours;
    } table[] = {{"out.png", RasterFormat::Png, false},
                 {"out.BMP", RasterFormat::Bmp, true},
                 {"out.jpg", RasterFormat::Jpeg, false},
                 {"out.Jpeg", RasterFormat::Jpeg, true}};
    for (const auto& row : table) {
        std::vector<std::string> arguments{"import", photo, animation, folder / row.output};
        if (row.withColours) arguments.insert(arguments.begin() + 1, "--colours-from=" + colours);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Comparing whole files works even for JPEG, which loses detail, because both sides encode
        // the same preview with the same exporter.
        EXPECT_EQ(readBytes(folder / row.output),
                  exportedBytes(previewOf(first, row.withColours ? &screen : nullptr), row.format))
            << row.output;
    }
}

// Compares a decoded GIF frame with a preview pixel by pixel. The asserts leave this function at
// the first difference, so a wrong frame gives one message and not up to 49152; the calling test
// goes on.
void expectShowsPreview(const RgbaImage& frame, const PreviewImage& preview) {
    ASSERT_EQ(frame.width, 256);
    ASSERT_EQ(frame.height, 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::uint8_t* p = frame.row(y) + 4 * x;
            // The extra parentheses keep the commas inside the braces from being read as separate
            // macro arguments.
            ASSERT_EQ((Rgb{p[0], p[1], p[2]}), preview.at(x, y)) << x << "," << y;
            ASSERT_EQ(p[3], 255);
        }
}

bool contains(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST_F(CliImport, GifAnimatesThePreviewsOfAllFrames) {
    const ScreenImage screen = patternScreen();
    const auto frames = framesOf({animationGif()});
    for (const bool withColours : {false, true}) {
        const std::string output = folder / "out.gif";
        std::vector<std::string> arguments{"import", "--force", "--delay=7", animation, output};
        if (withColours) arguments.insert(arguments.begin() + 1, "--colours-from=" + colours);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const Bytes gif = readBytes(output);
        ASSERT_GT(gif.size(), 6u);
        EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
        // Without this block players show the animation once and stop, so the test looks for it
        // byte for byte.
        const Bytes loopForEver = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                                   'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        EXPECT_TRUE(contains(gif, loopForEver));
        EXPECT_TRUE(contains(gif, {0x21, 0xF9, 0x04, 0x00, 7, 0}));  // every frame's control block: 7 cs
        const auto decoded = decodedFrames(gif);
        // The loop below indexes both lists by the same i, so unequal lengths have to end the test
        // here.
        ASSERT_EQ(decoded.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            expectShowsPreview(decoded[i], previewOf(frames[i], withColours ? &screen : nullptr));
    }
}

TEST_F(CliImport, OneFrameGivesAStillGifAtTheDefaultDelay) {
    const std::string output = folder / "still.gif";
    // A single frame has nothing to animate, so the file must be a plain GIF87a that decodes to
    // one picture.
    const CliRun run = runCli({"import", photo, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Bytes gif = readBytes(output);
    ASSERT_GT(gif.size(), 6u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
    const auto decoded = decodedFrames(gif);
    ASSERT_EQ(decoded.size(), 1u);
    expectShowsPreview(decoded[0], previewOf(framesOf({photoPng()}).at(0), nullptr));

    // Two frames without --delay: 4 hundredths of a second each.
    ASSERT_EQ(runCli({"import", "--force", photo, photo, output}).exitCode, 0);
    // The same photo twice still counts as two frames, so the file is an animation. The delay is
    // stored low byte first: 4 is written as 4, 0.
    EXPECT_TRUE(contains(readBytes(output), {0x21, 0xF9, 0x04, 0x00, 4, 0}));
}

TEST_F(CliImport, ADamagedInputLeavesTheOutputUntouched) {
    Bytes damaged = photoPng();
    damaged.resize(damaged.size() / 2);
    const std::string broken = folder / "broken.png";
    writeBytes(broken, damaged);
    // An animation cut after some of its frames were written, under a name that would forge a line.
    Bytes cutAnimation = animationGif();
    cutAnimation.resize(cutAnimation.size() * 2 / 3);
    // The name holds a real line break. The expected message has a backslash and an n in its
    // place, which keeps the error on one line.
    const std::string cut = folder / "cut\nanim.gif";
    writeBytes(cut, cutAnimation);
    writeBytes(folder / "notes.txt", {'h', 'i', '\n'});
    std::filesystem::create_directory(folder / "pictures");
    // The writers start at different moments: .chk and .scr with the first frame, .gif with the
    // second, .png only at the end. A bad second input therefore meets each of them in a different
    // state, and the old file must survive in all of them.
    for (const char* name : {"out.chk", "out.gif", "out.png", "out.scr"}) {
        const std::string output = folder / name;
        writeBytes(output, {1, 2, 3});
        const auto before = folder.entries();
        const struct {
            std::string input;
            std::string message;
        } table[] = {
            {broken, broken + ": truncated PNG picture"},
            {cut, (folder / "cut\\nanim.gif") + ": truncated GIF picture"},
            {folder / "notes.txt", (folder / "notes.txt") + ": " + notAPictureText() + " or a video"},
            {colours, colours + ": " + notAPictureText() + " or a video"},
            {folder / "missing.png", (folder / "missing.png") + ": cannot open: No such file or directory"},
            {folder / "pictures", (folder / "pictures") + ": cannot open: Is a directory"},
        };
        for (const auto& row : table) {
            // The photo before the bad input makes sure that at least one frame was converted when
            // the failure comes.
            const CliRun run = runCli({"import", photo, row.input, output});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, "blokaro-cli: " + row.message + "\n");
            EXPECT_EQ(readBytes(output), (Bytes{1, 2, 3})) << name;
            EXPECT_EQ(folder.entries(), before);  // no temporary file left
        }
    }
}

// A write that fails while frames are still being decoded ends the import
// as the output's failure, named by the output, before a damaged INPUT
// after it is reached.
TEST_F(CliImport, AnOutputThatFailsIsNamedAndNotTheInput) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string frames = folder / "frames.gif";
    // 200 frames make 200 x 1536 = 307200 bytes of .chk, enough to reach the device while frames
    // are still being decoded. With few frames the data could wait in a buffer until broken.png
    // had been met, and the error would name that file instead.
    writeBytes(frames, gifOfSolidFrames(64, 48, 200));
    Bytes damaged = photoPng();
    damaged.resize(damaged.size() / 2);
    writeBytes(folder / "broken.png", damaged);
    for (const std::string as : {"--as=chunk", "--as=screen"}) {
        for (const char* name : {"full.chk", "full.scr", "full.gif"}) {
            // A chunk picture is no output for screens, so this pair would fail for another
            // reason.
            if (as == "--as=screen" && std::string(name) == "full.chk") continue;
            const std::string output = folder / name;
            // The second pass finds the links of the first, and create_symlink throws on a name
            // that exists. The import has to write through the link: putting a new file in its
            // place would succeed and never meet the full device.
            if (!std::filesystem::is_symlink(output)) std::filesystem::create_symlink("/dev/full", output);
            const CliRun run = runCli({"import", as, frames, folder / "broken.png", output});
            EXPECT_EQ(run.exitCode, 1) << as << ' ' << name;
            EXPECT_EQ(run.err, "blokaro-cli: " + output + ": cannot write: No space left on device\n") << as;
        }
    }
}

TEST_F(CliImport, ColoursFromMustBeAScreen) {
    writeBytes(folder / "chunk.chk", bytesOf(patternChunk()));
    // The file is a valid chunk picture, so the message can say what it is and not merely that it
    // cannot be used.
    const CliRun run = runCli({"import", "--colours-from=" + (folder / "chunk.chk"), photo, folder / "out.scr"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "chunk.chk") +
                           ": a chunk picture, not a screen: the colours are a screen's attributes\n");
    EXPECT_TRUE(readBytes(folder / "out.scr").empty());
}

TEST_F(CliImport, UsageErrors) {
    // Several rows sit just outside a limit: 0 and 65536 for the delay, 0.19 and 5.01 for the
    // gamma. 1e0 is refused although it equals 1, since only plain decimals are taken, and Ordered
    // because values are matched by case. A lone photo is refused because both an INPUT and an
    // OUTPUT are needed.
    const std::vector<std::string> table[] = {
        {"--dither=floyd", photo, folder / "out.chk"},
        {"--fit=fill", photo, folder / "out.chk"},
        {"--delay=0", photo, folder / "out.gif"},
        {"--delay=65536", photo, folder / "out.gif"},
        {"--delay=4x", photo, folder / "out.gif"},
        {"--delay=-1", photo, folder / "out.gif"},
        {photo, folder / "out.txt"},
        {photo},
        {"--black-white", photo, folder / "out.chk"},
        {"--dither=Ordered", photo, folder / "out.chk"},
        {"--gamma=0.19", photo, folder / "out.chk"},
        {"--gamma=5.01", photo, folder / "out.chk"},
        {"--gamma=0", photo, folder / "out.chk"},
        {"--gamma=-2", photo, folder / "out.chk"},
        {"--gamma=2,2", photo, folder / "out.chk"},
        {"--gamma=nan", photo, folder / "out.chk"},
        {"--gamma=inf", photo, folder / "out.chk"},
        {"--gamma=1e0", photo, folder / "out.chk"},
        {"--gamma=", photo, folder / "out.chk"},
        {"--gamma", photo, folder / "out.chk"},  // takes the picture as G
        {"--normalize=yes", photo, folder / "out.chk"},
    };
    for (const auto& words : table) {
        std::vector<std::string> arguments{"import"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const CliRun run = runCli(arguments);
        // 2 means the command line was wrong; a bad input or output on a correct command line
        // gives 1.
        EXPECT_EQ(run.exitCode, 2) << words.front();
        EXPECT_NE(run.err.find("Usage: blokaro-cli import [--as=chunk|screen] [--dither=diffuse|ordered|none]"),
                  std::string::npos)
            << run.err;
        // rfind from position 0 can match only at the very start, so this tests the beginning of
        // the text.
        EXPECT_EQ(run.err.rfind("blokaro-cli import: ", 0), 0u) << run.err;  // one line says what is wrong
    }
    // Only the files from SetUp may be there: no row may have created its output before the
    // mistake was found.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"anim.gif", "colours.scr", "photo.jpg"}));
    EXPECT_EQ(runCli({"import", "--gamma=0.1", photo, folder / "out.chk"}).err,
              "blokaro-cli import: invalid value '0.1' for --gamma (choose 0.2 to 5)\n"
              "Usage: blokaro-cli import [--as=chunk|screen] [--dither=diffuse|ordered|none] [--gamma=G] "
              "[--normalize] [--invert] [--fit=contain|cover|stretch] [--colours-from=SCREEN] [--screen=N] [--report] "
              "[--delay=CS] [--force] [--fps=F] [--start=SECONDS] [--duration=SECONDS] INPUT... OUTPUT\n"
              "Try 'blokaro-cli import --help' for more information.\n");
    // The largest delay and both ends of the gamma are allowed.
    EXPECT_EQ(runCli({"import", "--delay=65535", photo, animation, folder / "out.gif"}).exitCode, 0);
    // With 0.19 and 5.01 refused above, these show that both ends belong to the range.
    for (const char* gamma : {"--gamma=0.2", "--gamma=5", "--gamma=5.0"})
        EXPECT_EQ(runCli({"import", gamma, photo, folder / "out.chk"}).exitCode, 0) << gamma;
}

TEST_F(CliImport, AnOptionForAnotherOutputIsIgnoredWithAWarning) {
    const std::string output = folder / "out.chk";
    const CliRun run = runCli({"import", "--delay=9", "--colours-from=" + colours, photo, output});
    EXPECT_EQ(run.exitCode, 0);
    // Each warning names the file it is about, the output for --delay and the screen for
    // --colours-from, and they come in this fixed order. The exit code stays 0.
    EXPECT_EQ(run.err, "blokaro-cli: warning: " + output + ": --delay applies to .gif output; option ignored\n" +
                           "blokaro-cli: warning: " + colours +
                           ": --colours-from does not apply to chunk pictures; option ignored\n");
    // The same bytes as a run without either option, so ignored really means without effect.
    EXPECT_EQ(readBytes(output), bytesOf(framesOf({photoPng()}).at(0)));
}

TEST_F(CliImport, HelpUsesTheInterfaceWords) {
    const CliRun run = runCli({"import", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Help was asked for, so it goes to standard output with exit code 0, unlike the usage errors.
    // Only the opening usage line is fixed here; the text after it may change freely.
    EXPECT_EQ(
        run.out.rfind(
            "Usage: blokaro-cli import [--as=chunk|screen] [--dither=diffuse|ordered|none] [--gamma=G] "
            "[--normalize] [--invert] [--fit=contain|cover|stretch] [--colours-from=SCREEN] [--screen=N] [--report] "
            "[--delay=CS] [--force] [--fps=F] [--start=SECONDS] [--duration=SECONDS] INPUT... OUTPUT\n",
            0),
        0u);
}

}  // namespace
}  // namespace blokaro::test
