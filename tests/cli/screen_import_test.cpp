// import --as=screen against the colour conversion, the previews and the
// error measure run in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli_runner.h"
#include "colour/colour_error.h"
#include "colour/screen_converter.h"
#include "fixtures.h"
#include "image/image_decoder.h"
#include "levels/levels.h"
#include "picture_encoders.h"
#include "render/renderers.h"

namespace blokaro::test {
namespace {

// A single PNG frame. Tests call this again to get the bytes for the in-process side, so the file
// given to the command and the expected result come from the same picture.
Bytes wavesPng() { return encodeRgbaPng(wavesPicture()); }

// Three 64 x 48 frames: a growing coloured block over black.
Bytes blockGif() { return growingBlockGif({0, 0, 0, 200, 40, 40, 40, 200, 90, 250, 250, 250}); }

// The two vectors run in parallel: errors[i] belongs to screens[i], one entry per decoded frame,
// counted on across the inputs in the order given.
struct Converted {
    std::vector<ScreenImage> screens;
    std::vector<ColourError> errors;
};

// Runs the import without the command line: the decoder hands over the frames one by one, and a
// single converter serves all frames of all inputs. Waves followed by the block GIF give 1 + 3 = 4
// entries.
Converted convertedInProcess(const std::vector<Bytes>& inputs, const ScreenOptions& options = {}) {
    Converted result;
    PictureToScreen converter(options);
    for (const Bytes& input : inputs) {
        const Result<void> outcome =
            decodeImageBytes(input.data(), input.size(), [&](const RgbaImage& frame) -> Result<void> {
                // The screen is converted in place in the vector. The back() references below are
                // used before the next frame can grow the vector and move its elements.
                result.screens.emplace_back();
                converter.convert(frame, result.screens.back());
                PreviewImage preview;
                renderScreenPreview(result.screens.back(), PictureMode::Color, preview);
                // source() has to be read before the next convert call, so that the error pairs
                // this frame's source with its own preview.
                result.errors.push_back(meanColourError(converter.source(), preview));
                return {};
            });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns one. The failure text is evaluated only when the check fails.
        EXPECT_TRUE(outcome.ok()) << outcome.failure().detail;
    }
    return result;
}

// Renders with the same colour mode as the error measure in convertedInProcess, so pictures and
// errors are judged on the same preview.
PreviewImage previewOf(const ScreenImage& screen) {
    PreviewImage preview;
    renderScreenPreview(screen, PictureMode::Color, preview);
    return preview;
}

// Finds part as one unbroken run of bytes at any offset, so a test need not know where in the file
// a block lies.
bool contains(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The report is compared as text, so the rounding has to match to the digit: 3.14159 becomes
// "3.14". snprintf cuts off at the buffer's size instead of writing past it.
std::string twoPlaces(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

class CliScreenImport : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(photo, wavesPng());
        writeBytes(animation, blockGif());
    }
    // Declared before the two paths because members are initialised in the order of declaration
    // and both paths are built from folder.
    ScratchFolder folder;
    const std::string photo = folder / "photo.jpg";  // the kind is told by the content
    const std::string animation = folder / "anim.gif";
};

// --dither serves both imports and takes its names from the chunk import's
// table: a dither the colour import names otherwise, or lacks, would be one
// that either import could not parse.
TEST(ImportDithers, BothImportsNameTheSameDithersInTheSameOrder) {
    // The lists are compared element by element, so a different order fails just as a missing name
    // does.
    std::vector<std::string> chunk, screen;
    for (const DitherMethod& method : ditherMethods()) chunk.emplace_back(method.name);
    for (const ScreenDitherMethod& method : screenDitherMethods()) screen.emplace_back(method.name);
    EXPECT_EQ(chunk, screen);
    // Parsing a name from the table has to lead back to the value listed beside it; two rows with
    // swapped values would pass the comparison of names alone.
    for (const DitherMethod& method : ditherMethods()) EXPECT_EQ(ditherNamed(method.name), method.dither);
    for (const ScreenDitherMethod& method : screenDitherMethods())
        EXPECT_EQ(screenDitherNamed(method.name), method.dither);
    // Names match by exact case: "ordered" is accepted as an option in the tests below, "Ordered"
    // is not.
    EXPECT_EQ(ditherNamed("Ordered"), std::nullopt);
    EXPECT_EQ(screenDitherNamed(""), std::nullopt);
}

TEST_F(CliScreenImport, ScreensBackToBackAsInProcessForEveryOption) {
    // The first row passes no options and so pins the defaults: Diffuse, not inverted, Contain.
    // The later rows state the full ScreenOptions they expect, and the cover row gives --dither
    // and its value as two words to cover that spelling as well.
    const struct {
        std::vector<std::string> options;
        ScreenOptions screen;
    } table[] = {
        {{}, {ScreenDither::Diffuse, false, Fit::Contain}},
        {{"--dither=none"}, {ScreenDither::None, false, Fit::Contain}},
        {{"--dither=ordered"}, {ScreenDither::Ordered, false, Fit::Contain}},
        {{"--invert"}, {ScreenDither::Diffuse, true, Fit::Contain}},
        {{"--fit=cover", "--dither", "none"}, {ScreenDither::None, false, Fit::Cover}},
        {{"--fit=stretch"}, {ScreenDither::Diffuse, false, Fit::Stretch}},
    };
    std::vector<Bytes> results;
    for (const auto& row : table) {
        // The same path serves every row, so from the second row on the command replaces an
        // existing file and still has to stay silent. The upper-case extension has to be accepted
        // too.
        const std::string output = folder / "out.SCR";
        std::vector<std::string> arguments{"import", "--as=screen"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        arguments.insert(arguments.end(), {photo, animation, output});
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        Bytes expected;
        for (const ScreenImage& screen : convertedInProcess({wavesPng(), blockGif()}, row.screen).screens)
            expected.insert(expected.end(), screen.begin(), screen.end());
        // One PNG frame and three GIF frames make four screens. Without this check, inputs that
        // failed to decode in process would leave a short or empty expectation to compare with.
        ASSERT_EQ(expected.size(), 4 * ScreenImageSize);
        EXPECT_EQ(readBytes(output), expected) << row.options.size();
        results.push_back(readBytes(output));
    }
    // Both sides use the same converter, so an option that it ignored would still pass the
    // equality above. Requiring a result other than the default one shows that each option has an
    // effect.
    for (std::size_t i = 1; i < results.size(); ++i) EXPECT_NE(results[i], results[0]) << i;
}

TEST_F(CliScreenImport, RasterOutputsAreTheScreenPreviewOfTheFirstFrame) {
    // at(0) throws if the picture gave no screen, which ends the test instead of reading past an
    // empty vector.
    const ScreenImage first = convertedInProcess({wavesPng()}).screens.at(0);
    const struct {
        std::string output;
        RasterFormat format;
    } table[] = {{"out.png", RasterFormat::Png},
                 {"out.BMP", RasterFormat::Bmp},
                 {"out.jpg", RasterFormat::Jpeg},
                 {"out.Jpeg", RasterFormat::Jpeg}};
    // Four frames go in, but a raster file holds one picture: the expected bytes come from the
    // photo's screen alone. "out.BMP" and "out.Jpeg" check that the extension's case does not
    // matter.
    for (const auto& row : table) {
        const CliRun run = runCli({"import", "--as=screen", photo, animation, folder / row.output});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readBytes(folder / row.output), exportedBytes(previewOf(first), row.format)) << row.output;
    }
}

TEST_F(CliScreenImport, GifAnimatesTheScreenPreviewsInTheirOwnColours) {
    const auto screens = convertedInProcess({blockGif()}).screens;
    const std::string output = folder / "out.gif";
    const CliRun run = runCli({"import", "--as=screen", "--delay=7", animation, output});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Bytes gif = readBytes(output);
    // A GIF starts with a 6-byte signature and a 7-byte screen descriptor, 13 bytes in all. The
    // check protects the fixed offsets read below.
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    // The mask keeps the flag for a global table and the three size bits. 0x83 means flag set and
    // size 3, hence 2^(3+1) = 16 entries; the bits masked out may take any value.
    EXPECT_EQ(gif[10] & 0x87, 0x83);  // a global table of 16 entries for the 15 colours
    // Looping for ever: the application block with a loop count of 0.
    EXPECT_TRUE(contains(gif, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0}));
    // The graphic control block of a frame, with the delay from --delay=7 stored low byte first as
    // 7, 0.
    EXPECT_TRUE(contains(gif, {0x21, 0xF9, 0x04, 0x00, 7, 0}));
    const auto decoded = decodedFrames(gif);
    // ASSERT, because the loop indexes decoded by the position in screens.
    ASSERT_EQ(decoded.size(), screens.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const PreviewImage preview = previewOf(screens[i]);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint8_t* p = decoded[i].row(y) + 4 * x;
                // Pixels are four bytes wide and the fourth, alpha, is left out. Exact equality
                // shows that no colour was changed on the way into the palette, and ASSERT stops
                // at the first wrong pixel instead of reporting up to 256 * 192 = 49152 of them.
                ASSERT_EQ((Rgb{p[0], p[1], p[2]}), preview.at(x, y)) << i << ": " << x << "," << y;
            }
    }
    // One frame: a still image.
    ASSERT_EQ(runCli({"import", "--as=screen", "--force", photo, output}).exitCode, 0);
    const Bytes still = readBytes(output);
    ASSERT_GT(still.size(), 6u);
    // A still needs neither a delay nor a loop block, so the older signature is enough.
    EXPECT_EQ(std::string(still.begin(), still.begin() + 6), "GIF87a");
    EXPECT_EQ(decodedFrames(still).size(), 1u);
}

TEST_F(CliScreenImport, ReportPrintsEachFramesErrorAndTheMean) {
    const Converted expected =
        convertedInProcess({wavesPng(), blockGif()}, {ScreenDither::Ordered, false, Fit::Contain});
    const CliRun run =
        runCli({"import", "--as=screen", "--report", "--dither=ordered", photo, animation, folder / "out.scr"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string lines;
    ColourError sum;
    for (std::size_t i = 0; i < expected.errors.size(); ++i) {
        // Frames are numbered from 1 and on across the inputs: the photo is frame 1 and the
        // animation supplies frames 2 to 4.
        lines += "frame " + std::to_string(i + 1) + ": blurred error " + twoPlaces(expected.errors[i].blurred) +
                 ", plain error " + twoPlaces(expected.errors[i].plain) + "\n";
        // The unrounded errors are summed and rounding happens once, at the end. Errors of 1.004,
        // 1.004, 1.004 and 1.010 have the mean 1.0055, printed as 1.01; averaging the printed
        // values would give 1.00.
        sum.blurred += expected.errors[i].blurred;
        sum.plain += expected.errors[i].plain;
    }
    // The 4 stands in the text and in both divisors, so a change to the inputs above has to change
    // all three.
    lines += "all 4 frames: blurred error " + twoPlaces(sum.blurred / 4) + ", plain error " + twoPlaces(sum.plain / 4) +
             "\n";
    EXPECT_EQ(run.out, lines);
    // Photographs of colour are not shown exactly; the blur forgives the dither.
    EXPECT_GT(expected.errors[0].plain, expected.errors[0].blurred);
    // The report and the expectation share one error measure, so a measure stuck at zero would
    // match itself; this rules that out.
    EXPECT_GT(expected.errors[0].blurred, 0);
}

TEST_F(CliScreenImport, ADamagedInputLeavesTheOutputUntouchedAndReportsNothing) {
    Bytes damaged = wavesPng();
    damaged.resize(damaged.size() / 2);
    const std::string broken = folder / "broken.png";
    writeBytes(broken, damaged);
    Bytes cutAnimation = blockGif();
    cutAnimation.resize(cutAnimation.size() * 2 / 3);
    const std::string cut = folder / "cut.gif";
    writeBytes(cut, cutAnimation);
    writeBytes(folder / "notes.txt", {'h', 'i', '\n'});
    // One output of each kind: animation, single picture and raw screens. The single picture needs
    // just the intact photo, yet a bad second input must make that run fail as well.
    for (const char* name : {"out.gif", "out.png", "out.scr"}) {
        const std::string output = folder / name;
        writeBytes(output, {1, 2, 3});
        // Taken after the old output is written, so that comparing the folder later also reveals a
        // temporary file left behind.
        const auto before = folder.entries();
        const struct {
            std::string input;
            std::string message;
        } table[] = {
            {broken, broken + ": truncated PNG picture"},
            {cut, cut + ": truncated GIF picture"},
            {folder / "notes.txt", (folder / "notes.txt") + ": " + notAPictureText() + " or a video"},
            {folder / "missing.png", (folder / "missing.png") + ": cannot open: No such file or directory"},
        };
        for (const auto& row : table) {
            const CliRun run = runCli({"import", "--as=screen", "--report", photo, row.input, output});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, "blokaro-cli: " + row.message + "\n");
            // The photo comes first and is intact, but even its report line must not appear when a
            // later input fails.
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(readBytes(output), (Bytes{1, 2, 3})) << name;
            EXPECT_EQ(folder.entries(), before);
        }
    }
}

TEST_F(CliScreenImport, UsageErrorsAndIgnoredOptions) {
    // An output extension that contradicts --as, an unknown import kind and an unknown dither. All
    // three are mistakes in the call and exit with 2, while unreadable inputs exit with 1.
    const std::vector<std::string> table[] = {
        {"--as=screen", photo, folder / "out.chk"},
        {"--as=paint", photo, folder / "out.scr"},
        {"--as=screen", "--dither=floyd", photo, folder / "out.scr"},
    };
    for (const auto& words : table) {
        std::vector<std::string> arguments{"import"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << words.front();
        EXPECT_NE(run.err.find("Usage: blokaro-cli import [--as=chunk|screen]"), std::string::npos) << run.err;
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"anim.gif", "photo.jpg"}));

    // A valid screen file, so the warning can be about the option alone. The output must equal an
    // import without it.
    writeBytes(folder / "colours.scr", bytesOf(patternScreen()));
    const std::string output = folder / "out.scr";
    // The warning names the file it is about, not OUTPUT.
    CliRun run = runCli({"import", "--as=screen", "--colours-from=" + (folder / "colours.scr"), photo, output});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "blokaro-cli: warning: " + (folder / "colours.scr") +
                           ": --colours-from does not apply to --as=screen; option ignored\n");
    EXPECT_EQ(readBytes(output), bytesOf(convertedInProcess({wavesPng()}).screens.at(0)));
    // Without --as the import makes chunks, so here --report is the option that does not apply. It
    // names no file of its own, and the warning names OUTPUT.
    run = runCli({"import", "--report", photo, output});
    EXPECT_EQ(run.err, "blokaro-cli: warning: " + output + ": --report applies to --as=screen; option ignored\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(CliScreenImport, AsChunkIsTheChunkImport) {
    ASSERT_EQ(runCli({"import", photo, animation, folder / "default.chk"}).exitCode, 0);
    ASSERT_EQ(runCli({"import", "--as=chunk", photo, animation, folder / "chunk.chk"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "chunk.chk"), readBytes(folder / "default.chk"));
    // Two equal files could both be wrong or short; the size confirms one chunk picture for each
    // of the four frames.
    EXPECT_EQ(readBytes(folder / "chunk.chk").size(), 4 * ChunkImageSize);
}

}  // namespace
}  // namespace blokaro::test
