// import against the decoders, the level choice and the writers run in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_runner.h"
#include "fixtures.h"
#include "gif/gif_writer.h"
#include "image/image_decoder.h"
#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"
#include "render/renderers.h"

namespace blokaro::test {
namespace {

// 300 x 170: not 4:3, so every fit differs; smooth enough for the levels to vary.
Bytes photoPng() {
    RgbaImage image = solidImage(300, 170, 0, 0, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(x * 255 / 299);
            p[1] = static_cast<std::uint8_t>(y * 255 / 169);
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
        }
    return encodeRgbaPng(image);
}

// Three 64 x 48 frames: a growing grey block over black.
Bytes animationGif() {
    GifPicture gif{64, 48, {0, 0, 0, 90, 90, 90, 180, 180, 180, 255, 255, 255}, {}};
    for (int n = 0; n < 3; ++n) {
        const int side = 16 * (n + 1);
        GifFrame frame{0, 0,  side, side,  std::vector<std::uint8_t>(static_cast<std::size_t>(side * side), 0),
                       0, -1, 0,    false, {}};
        for (std::size_t i = 0; i < frame.indices.size(); ++i)
            frame.indices[i] = static_cast<std::uint8_t>((i / 5 + static_cast<std::size_t>(n)) % 4);
        gif.frames.push_back(frame);
    }
    return encodeGif(gif);
}

std::vector<ChunkImage> framesOf(const std::vector<Bytes>& inputs, const ChunkingOptions& options = {}) {
    std::vector<ChunkImage> frames;
    PictureToChunk converter(options);
    for (const Bytes& input : inputs) {
        const DecodeOutcome outcome = decodeImageBytes(input.data(), input.size(), [&](const RgbaImage& frame) {
            frames.emplace_back();
            converter.convert(frame, frames.back());
            return true;
        });
        EXPECT_TRUE(outcome.ok()) << outcome.problem;
    }
    return frames;
}

PreviewImage previewOf(const ChunkImage& chunk, const ScreenImage* colours) {
    PreviewImage preview;
    renderChunkPreview(chunk, colours != nullptr ? *colours : newScreenImage(),
                       colours != nullptr ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome, preview);
    return preview;
}

class CliImport : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(photo, photoPng());
        writeBytes(animation, animationGif());
        writeBytes(colours, bytesOf(patternScreen()));
    }
    ScratchFolder folder;
    // Named to mislead: the kind is told by the content.
    const std::string photo = folder / "photo.jpg";
    const std::string animation = folder / "anim.gif";
    const std::string colours = folder / "colours.scr";
};

TEST_F(CliImport, ChunkFramesBackToBack) {
    const std::string output = folder / "out.CHK";
    const CliRun run = runCli({"import", photo, animation, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Bytes expected;
    for (const ChunkImage& frame : framesOf({photoPng(), animationGif()}))
        expected.insert(expected.end(), frame.begin(), frame.end());
    ASSERT_EQ(expected.size(), 4 * ChunkImageSize);
    EXPECT_EQ(readBytes(output), expected);
}

TEST_F(CliImport, OptionsChangeTheLevelsAsInProcess) {
    const struct {
        std::vector<std::string> options;
        ChunkingOptions chunking;
    } table[] = {
        {{}, {Dither::Diffuse, false, Fit::Contain}},
        {{"--dither=none"}, {Dither::None, false, Fit::Contain}},
        {{"--invert"}, {Dither::Diffuse, true, Fit::Contain}},
        {{"--fit=cover", "--dither", "none"}, {Dither::None, false, Fit::Cover}},
        {{"--fit=stretch"}, {Dither::Diffuse, false, Fit::Stretch}},
    };
    std::vector<Bytes> results;
    for (const auto& row : table) {
        const std::string output = folder / "out.chk";
        std::vector<std::string> arguments{"import"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        arguments.insert(arguments.end(), {photo, output});
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readBytes(output), bytesOf(framesOf({photoPng()}, row.chunking).at(0))) << row.options.size();
        results.push_back(readBytes(output));
    }
    // Each option really changes the picture.
    for (std::size_t i = 1; i < results.size(); ++i) EXPECT_NE(results[i], results[0]) << i;
}

TEST_F(CliImport, ScreensAsTheChunkToScreenSaveBuildsThem) {
    const LineOffsetTable lines = buildLineOffsetTable();
    const auto frames = framesOf({animationGif()});
    for (const bool withColours : {false, true}) {
        const std::string output = folder / "out.scr";
        std::vector<std::string> arguments{"import", animation, output};
        if (withColours) arguments.insert(arguments.begin() + 1, "--colours-from=" + colours);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        Bytes expected;
        for (const ChunkImage& frame : frames) {
            ScreenImage screen{};
            chunkToScreenImage(frame, patternScreen(), withColours, screen, lines);
            expected.insert(expected.end(), screen.begin(), screen.end());
        }
        ASSERT_EQ(expected.size(), 3 * ScreenImageSize);
        EXPECT_EQ(readBytes(output), expected) << withColours;
    }
}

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
        EXPECT_EQ(readBytes(folder / row.output),
                  exportedBytes(previewOf(first, row.withColours ? &screen : nullptr), row.format))
            << row.output;
    }
}

std::vector<RgbaImage> decodedFrames(const Bytes& bytes) {
    std::vector<RgbaImage> frames;
    const DecodeOutcome outcome = decodeImageBytes(bytes.data(), bytes.size(), [&](const RgbaImage& frame) {
        frames.push_back(frame);
        return true;
    });
    EXPECT_TRUE(outcome.ok()) << outcome.problem;
    return frames;
}

void expectShowsPreview(const RgbaImage& frame, const PreviewImage& preview) {
    ASSERT_EQ(frame.width, 256);
    ASSERT_EQ(frame.height, 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::uint8_t* p = frame.row(y) + 4 * x;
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
        std::vector<std::string> arguments{"import", "--delay=7", animation, output};
        if (withColours) arguments.insert(arguments.begin() + 1, "--colours-from=" + colours);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const Bytes gif = readBytes(output);
        ASSERT_GT(gif.size(), 6u);
        EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
        EXPECT_TRUE(contains(gif, Bytes(LoopingBlock.begin(), LoopingBlock.end())));
        EXPECT_TRUE(contains(gif, {0x21, 0xF9, 0x04, 0x00, 7, 0}));  // every frame's control block: 7 cs
        const auto decoded = decodedFrames(gif);
        ASSERT_EQ(decoded.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            expectShowsPreview(decoded[i], previewOf(frames[i], withColours ? &screen : nullptr));
    }
}

TEST_F(CliImport, OneFrameGivesAStillGifAtTheDefaultDelay) {
    const std::string output = folder / "still.gif";
    const CliRun run = runCli({"import", photo, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Bytes gif = readBytes(output);
    ASSERT_GT(gif.size(), 6u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
    const auto decoded = decodedFrames(gif);
    ASSERT_EQ(decoded.size(), 1u);
    expectShowsPreview(decoded[0], previewOf(framesOf({photoPng()}).at(0), nullptr));

    // Two frames without --delay: 4 hundredths of a second each.
    ASSERT_EQ(runCli({"import", photo, photo, output}).exitCode, 0);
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
    const std::string cut = folder / "cut\nanim.gif";
    writeBytes(cut, cutAnimation);
    writeBytes(folder / "notes.txt", {'h', 'i', '\n'});
    std::filesystem::create_directory(folder / "pictures");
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
            {folder / "notes.txt", (folder / "notes.txt") + ": not a PNG, JPEG, GIF or BMP picture"},
            {colours, colours + ": not a PNG, JPEG, GIF or BMP picture"},
            {folder / "missing.png", (folder / "missing.png") + ": cannot open: No such file or directory"},
            {folder / "pictures", (folder / "pictures") + ": cannot open: Is a directory"},
        };
        for (const auto& row : table) {
            const CliRun run = runCli({"import", photo, row.input, output});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, "blokaro-cli: " + row.message + "\n");
            EXPECT_EQ(readBytes(output), (Bytes{1, 2, 3})) << name;
            EXPECT_EQ(folder.entries(), before);  // no temporary file left
        }
    }
}

TEST_F(CliImport, ColoursFromMustBeAScreen) {
    writeBytes(folder / "chunk.chk", bytesOf(patternChunk()));
    const CliRun run = runCli({"import", "--colours-from=" + (folder / "chunk.chk"), photo, folder / "out.scr"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "chunk.chk") + ": not a screen\n");
    EXPECT_TRUE(readBytes(folder / "out.scr").empty());
}

TEST_F(CliImport, UsageErrors) {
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
    };
    for (const auto& words : table) {
        std::vector<std::string> arguments{"import"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << words.front();
        EXPECT_NE(run.err.find("Usage: blokaro-cli import [--as=chunk|screen] [--dither=diffuse|ordered|none]"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"anim.gif", "colours.scr", "photo.jpg"}));
    // The largest delay is allowed.
    EXPECT_EQ(runCli({"import", "--delay=65535", photo, animation, folder / "out.gif"}).exitCode, 0);
}

TEST_F(CliImport, AnOptionForAnotherOutputIsIgnoredWithAWarning) {
    const std::string output = folder / "out.chk";
    const CliRun run = runCli({"import", "--delay=9", "--colours-from=" + colours, photo, output});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "blokaro-cli: warning: " + output + ": --delay applies to .gif output; option ignored\n" +
                           "blokaro-cli: warning: " + output +
                           ": --colours-from does not apply to chunk pictures; option ignored\n");
    EXPECT_EQ(readBytes(output), bytesOf(framesOf({photoPng()}).at(0)));
}

TEST_F(CliImport, HelpUsesTheInterfaceWords) {
    const CliRun run = runCli({"import", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(
        run.out.rfind("Usage: blokaro-cli import [--as=chunk|screen] [--dither=diffuse|ordered|none] [--invert] "
                      "[--fit=contain|cover|stretch] [--colours-from=SCREEN] [--report] [--delay=CS] INPUT... OUTPUT\n",
                      0),
        0u);
}

}  // namespace
}  // namespace blokaro::test
