/*
 * Checks the palette and both preview renderers against pixels worked out by hand. The preview
 * tests build a screen or chunk picture byte by byte and compare the rendered 256 x 192 image, so
 * their offsets spell out the memory layout the renderers must follow. The last test ties the two
 * together: a chunk picture expanded to a screen has to look like its direct preview.
 */
#include <gtest/gtest.h>

#include <random>

#include "model/chunk.h"
#include "render/renderers.h"

namespace blokaro::test {
namespace {

constexpr Rgb Black{0, 0, 0};

bool allPixels(const PreviewImage& image, Rgb colour) {
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            if (image.at(x, y) != colour) return false;
    return true;
}

// In the colour number bit 0 is blue, bit 1 red and bit 2 green; a channel that is on is 192, or
// 255 with bright. The attribute 0x4A is bright (0x40), paper 1 and ink 2, while 0xC7 differs from
// 0x47 only in the flash bit.
TEST(DisplayPalette, ChannelsAndBright) {
    EXPECT_EQ(displayPalette(0, true), Black);
    EXPECT_EQ(displayPalette(1, false), (Rgb{0, 0, 192}));
    EXPECT_EQ(displayPalette(2, true), (Rgb{255, 0, 0}));
    EXPECT_EQ(displayPalette(6, false), (Rgb{192, 192, 0}));
    EXPECT_EQ(displayPalette(5, true), (Rgb{0, 255, 255}));
    EXPECT_EQ(inkColor(0x4A), (Rgb{255, 0, 0}));
    EXPECT_EQ(paperColor(0x4A), (Rgb{0, 0, 255}));
    EXPECT_EQ(inkColor(0xC7), inkColor(0x47));
}

TEST(ScreenPreview, StartupScreenIsBlackInBothModes) {
    PreviewImage out;
    // Filled with a value other than black, so that a pixel left unwritten fails the test.
    out.pixels.fill(0x77);
    for (auto mode : {PictureMode::Color, PictureMode::BlackWhite}) {
        renderScreenPreview(newScreenImage(), mode, out);
        EXPECT_TRUE(allPixels(out, Black));
    }
}

TEST(ScreenPreview, PixelAndAttributeLayout) {
    ScreenImage screen = newScreenImage();
    screen[2048 + 3 * 256 + 2 * 32 + 5] = 0x80;
    // The attributes run row by row: 256 + 2 * 32 is row 10, and 83 / 8 = 10.
    screen[6144 + 256 + 2 * 32 + 5] = 0x4A;
    PreviewImage out;
    renderScreenPreview(screen, PictureMode::Color, out);
    EXPECT_EQ(out.at(40, 83), (Rgb{255, 0, 0}));
    for (int x = 41; x < 48; ++x) EXPECT_EQ(out.at(x, 83), (Rgb{0, 0, 255}));
    EXPECT_EQ(out.at(40, 82), (Rgb{0, 0, 255}));
    EXPECT_EQ(out.at(39, 83), Black);

    // Without colours the same pixel shows normal white on black, whatever its attribute says.
    renderScreenPreview(screen, PictureMode::BlackWhite, out);
    EXPECT_EQ(out.at(40, 83), (Rgb{192, 192, 192}));
    for (int x = 41; x < 48; ++x) EXPECT_EQ(out.at(x, 83), Black);
}

TEST(ScreenPreview, FlashIgnoredAndEqualInkPaperFillsCell) {
    ScreenImage a = newScreenImage();
    for (std::size_t i = 0; i < 6144; ++i) a[i] = static_cast<std::uint8_t>(i * 31);
    ScreenImage b = a;
    // 0xC7 is bright ink 7 on paper 0 with flash. The images can be equal only if the start-up
    // attributes show these same colours and flash changes nothing.
    for (std::size_t i = 6144; i < 6912; ++i) b[i] = 0xC7;
    PreviewImage pa, pb;
    renderScreenPreview(a, PictureMode::Color, pa);
    renderScreenPreview(b, PictureMode::Color, pb);
    EXPECT_EQ(pa, pb);

    // 0x3F has ink 7 and paper 7, so the bitmap must vanish in even grey.
    for (std::size_t i = 6144; i < 6912; ++i) a[i] = 0x3F;
    renderScreenPreview(a, PictureMode::Color, pa);
    EXPECT_TRUE(allPixels(pa, (Rgb{192, 192, 192})));
}

TEST(ChunkPreview, MonochromeBlocks) {
    ChunkImage chunk{};
    const ScreenImage screen = newScreenImage();
    PreviewImage out;
    out.pixels.fill(0x77);
    renderChunkPreview(chunk, screen, ChunkColorMode::FromAttributes, out);
    EXPECT_TRUE(allPixels(out, Black));

    const Rgb white{255, 255, 255};
    struct Case {
        std::uint8_t v;
        bool leftWhite, rightWhite;
    };
    // Level 15 fills a block and level 0 leaves it empty; 0x0F therefore lights the left block,
    // whose level is the low half.
    for (auto c : {Case{0xFF, true, true}, Case{0x0F, true, false}, Case{0xF0, false, true}}) {
        chunk[0] = c.v;
        renderChunkPreview(chunk, screen, ChunkColorMode::Monochrome, out);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(out.at(x, y), (x < 4 ? c.leftWhite : c.rightWhite) ? white : Black);
        EXPECT_EQ(out.at(0, 4), Black);
    }
}

TEST(ChunkPreview, FromAttributesUsesTheCellOverTwoChunkRows) {
    ChunkImage chunk{};
    chunk[32 * 6 + 4] = 0x0F;  // left cell full, right empty
    chunk[32 * 7 + 4] = 0xF0;
    ScreenImage screen = newScreenImage();
    screen[6144 + 32 * 3 + 4] = 0x96;  // flash, paper 2, ink 6
    PreviewImage out;
    renderChunkPreview(chunk, screen, ChunkColorMode::FromAttributes, out);
    const Rgb yellow{192, 192, 0}, red{192, 0, 0};
    EXPECT_EQ(out.at(32, 24), yellow);
    EXPECT_EQ(out.at(36, 24), red);
    EXPECT_EQ(out.at(32, 28), red);
    EXPECT_EQ(out.at(36, 31), yellow);
    EXPECT_EQ(out.at(31, 24), Black) << "neighbouring cell keeps its own attribute's paper";
}

// The chunk preview is what the screen preview shows for the screen that
// "Save chunk as" writes.
TEST(ChunkPreview, EqualsScreenPreviewOfExpandedChunk) {
    std::mt19937 random(7);
    ChunkImage chunk;
    ScreenImage screen = newScreenImage();
    for (auto& b : chunk) b = static_cast<std::uint8_t>(random());
    for (std::size_t i = 6144; i < 6912; ++i) screen[i] = static_cast<std::uint8_t>(random());
    for (bool takeColours : {false, true}) {
        ScreenImage expanded;
        chunkToScreenImage(chunk, screen, takeColours, expanded);
        PreviewImage fromChunk, fromScreen;
        renderChunkPreview(chunk, screen, takeColours ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome,
                           fromChunk);
        // The expanded screen is drawn in colour mode in both cases, so without takeColours its
        // own attributes must give the pure white and black of the monochrome preview.
        renderScreenPreview(expanded, PictureMode::Color, fromScreen);
        EXPECT_EQ(fromChunk, fromScreen) << "takeColours " << takeColours;
    }
}

}  // namespace
}  // namespace blokaro::test
