// import of pictures that claim far more than they hold, as chunk pictures
// and as colour screens: refused before the cost with the picture's size and
// the limit, the output untouched; and large pictures within the budgets
// decoded in a small address space (RLIMIT_AS of 256 MiB; not under
// AddressSanitizer, whose shadow memory alone is larger).
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>

#include "cli_runner.h"
#include "colour/screen_converter.h"
#include "fixtures.h"
#include "hostile_pictures.h"
#include "image/image_decoder.h"
#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"

namespace blokaro::test {
namespace {

CliOptions inLittleMemory() {
    CliOptions options;
    if (!Sanitized) options.addressSpaceLimit = 256ul << 20;
    return options;
}

TEST(CliImportBudgets, PicturesThatClaimTooMuchAreRefusedBeforeTheCost) {
    ScratchFolder folder;
    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } table[] = {
        {"header.bmp", bmpHeaderOnly(8192, 8192),
         "truncated BMP picture (its 8192 x 8192 pixels end at byte 201326646, the file has 54)"},
        {"header.png", pngHeaderOnly(16384, 16384),
         "picture of 16384 x 16384 pixels has more than the 134217728 pixels a picture may have (16384 x 8192)"},
        {"header.jpg", jpegHeaderOnly(16384, 16384),
         "picture of 16384 x 16384 pixels has more than the 134217728 pixels a picture may have (16384 x 8192)"},
        {"scans.jpg", manyScanJpeg(16384, 8192, 500, false),
         "progressive JPEG picture of 16384 x 8192 pixels would need 256 MiB to decode, more than the 128 MiB "
         "limit"},
        {"screen.gif", gifOfTinyFrames(16384, 16384, 16, 3),
         "GIF picture of 16384 x 16384 pixels would need 1024 MiB to decode, more than the 128 MiB limit"},
        {"clear.png", withDamagedCrc(pngWithTransparency(), "tRNS"), "damaged PNG picture (tRNS: CRC error)"},
    };
    const std::string chunks = folder / "out.chk", screens = folder / "out.scr";
    writeBytes(chunks, {1, 2, 3});
    writeBytes(screens, {4, 5, 6});
    const auto before = folder.entries();
    for (const auto& row : table) {
        const std::string input = folder / row.name;
        writeBytes(input, row.bytes);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"import", input, chunks}, {"import", "--as=screen", input, screens}}) {
            const CliRun run = runCli(arguments, inLittleMemory());
            EXPECT_EQ(run.exitCode, 1) << row.name << " " << arguments[1];
            EXPECT_EQ(run.err, "blokaro-cli: " + input + ": " + row.message + "\n") << arguments[1];
        }
        EXPECT_EQ(readBytes(chunks), (Bytes{1, 2, 3})) << row.name;
        EXPECT_EQ(readBytes(screens), (Bytes{4, 5, 6})) << row.name;
        EXPECT_EQ(readBytes(input), row.bytes);
        std::filesystem::remove(input);
        EXPECT_EQ(folder.entries(), before) << row.name;  // no temporary file left
    }
}

std::vector<ChunkImage> chunksInProcess(const Bytes& bytes) {
    PictureToChunk converter({});
    std::vector<ChunkImage> chunks;
    ChunkingSink sink(converter, [&chunks](const ChunkImage& chunk) -> Result<void> {
        chunks.push_back(chunk);
        return {};
    });
    EXPECT_TRUE(decodeImageBytes(bytes.data(), bytes.size(), sink).ok());
    return chunks;
}

Bytes screensInProcess(const Bytes& bytes, const ScreenOptions& options) {
    PictureToScreen converter(options);
    Bytes screens;
    ScreenSink sink(converter, [&screens](const ScreenImage& screen) -> Result<void> {
        screens.insert(screens.end(), screen.begin(), screen.end());
        return {};
    });
    EXPECT_TRUE(decodeImageBytes(bytes.data(), bytes.size(), sink).ok());
    return screens;
}

// A picture of 256 MiB of RGBA pixels, gigabytes of text, a large canvas
// restored under many small frames, and a JPEG of 64 million pixels: each
// within the budgets, each more than its file.
TEST(CliImportBudgets, LargePicturesWithinTheBudgetsDecodeInLittleMemory) {
    ScratchFolder folder;
    const struct {
        const char* name;
        Bytes bytes;
    } table[] = {
        {"large.png", solidPng(8192, 8192, PNG_COLOR_TYPE_RGB, 8)},
        {"text.png", pngWithTextChunks(100, 8'000'000)},
        {"frames.gif", gifOfTinyFrames(5000, 5000, 300, 3)},
        {"long.gif", gifOfSolidFrames(256, 192, 1000)},
        {"large.jpg", arithmeticJpeg(8192, 8192)},
    };
    for (const auto& row : table) {
        const std::string input = folder / row.name;
        const std::string output = folder / (std::string(row.name) + ".chk");
        writeBytes(input, row.bytes);
        const CliRun run = runCli({"import", input, output}, inLittleMemory());
        EXPECT_EQ(run.exitCode, 0) << row.name << ": " << run.err;
        Bytes expected;
        for (const ChunkImage& chunk : chunksInProcess(row.bytes))
            expected.insert(expected.end(), chunk.begin(), chunk.end());
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(readBytes(output), expected) << row.name;

        // The colour screens (without dither, the quickest to convert).
        const std::string screens = folder / (std::string(row.name) + ".scr");
        const CliRun screenRun = runCli({"import", "--as=screen", "--dither=none", input, screens}, inLittleMemory());
        EXPECT_EQ(screenRun.exitCode, 0) << row.name << ": " << screenRun.err;
        const Bytes expectedScreens = screensInProcess(row.bytes, {ScreenDither::None, false, Fit::Contain});
        EXPECT_FALSE(expectedScreens.empty());
        EXPECT_EQ(readBytes(screens), expectedScreens) << row.name;
    }
}

}  // namespace
}  // namespace blokaro::test
