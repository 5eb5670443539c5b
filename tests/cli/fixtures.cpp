/*
 * Builds fixed pictures from index arithmetic, so a test can make the same bytes again wherever it
 * needs them as input or as expectation. The flashing screen is the plain one with bit 7 set in
 * three attributes. Two helpers run the real exporter and decoders to give expected files and
 * decoded frames.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include "image/image_decoder.h"

namespace blokaro::test {

ScreenImage patternScreen() {
    ScreenImage screen{};
    // i >> 5 changes the pattern from one 32-byte line to the next; i * 37 alone would repeat
    // every 256 bytes.
    for (std::size_t i = 0; i < ScreenBitmapSize; ++i) {
        // Every fourth byte column is solid: full blocks on both nibbles.
        screen[i] = (i % 4 == 0) ? 0xFF : static_cast<std::uint8_t>(i * 37 + (i >> 5));
    }
    for (std::size_t i = 0; i < ScreenAttributeCount; ++i)
        screen[ScreenBitmapSize + i] = static_cast<std::uint8_t>((i * 13 + 5) & 0x7F);
    return screen;
}

ScreenImage flashingScreen() {
    ScreenImage screen = patternScreen();
    for (std::size_t cell : {0u, 33u, 767u}) screen[ScreenBitmapSize + cell] |= 0x80;
    return screen;
}

ChunkImage patternChunk() {
    ChunkImage chunk{};
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 7 + (i >> 4));
    return chunk;
}

Bytes exportedBytes(const PreviewImage& preview, RasterFormat format) {
    ScratchFolder folder;
    const std::string path = folder / "expected";
    // A failed export gives empty bytes and no test failure here.
    if (!exportPreview(preview, path, format)) return {};
    return readBytes(path);
}

std::vector<RgbaImage> decodedFrames(const Bytes& bytes) {
    std::vector<RgbaImage> frames;
    const Result<void> outcome =
        decodeImageBytes(bytes.data(), bytes.size(), [&](const RgbaImage& frame) -> Result<void> {
            frames.push_back(frame);
            return {};
        });
    // Frames decoded before a failure are still returned.
    EXPECT_TRUE(outcome.ok()) << outcome.failure().detail;
    return frames;
}

}  // namespace blokaro::test
