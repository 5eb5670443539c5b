// Whole screens: flat cells, the bright/normal boundary, attributes and
// neighbours, the ordered pattern's stability, and the linear scaler.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "colour/screen_converter.h"
#include "levels/cell_brightness.h"
#include "levels/tone.h"

namespace blokaro {
namespace {

// Every dither of the table, each test holding it to its columns.
std::vector<ScreenDither> allModes() {
    std::vector<ScreenDither> modes;
    for (const ScreenDitherMethod& method : screenDitherMethods()) modes.push_back(method.dither);
    return modes;
}
const std::vector<ScreenDither> AllModes = allModes();

Linear linearOfRgb(Rgb c) { return {linearOf(c.r), linearOf(c.g), linearOf(c.b)}; }

LinearFrame flatFrame(const Linear& colour) {
    LinearFrame frame;
    for (Linear& p : frame.pixels) p = colour;
    return frame;
}

void fillCell(LinearFrame& frame, int column, int row, const Linear& colour) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) frame.at(column * 8 + x, row * 8 + y) = colour;
}

std::uint8_t cellByte(const ScreenImage& screen, int column, int row, int y) {
    return screen[lineOffset(row * 8 + y) + static_cast<std::size_t>(column)];
}

// What the screen shows at a pixel: ink where its bit is set.
Rgb shownAt(const ScreenImage& screen, int x, int y) {
    const std::uint8_t a = screen[attributeOffset(y / 8, x / 8)];
    const bool set = (screen[lineOffset(y) + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
    return displayPalette(set ? inkOf(a) : paperOf(a), brightOf(a));
}

TEST(ScreenConverter, AFlatPaletteColourGivesFlatCells) {
    for (int index = 0; index < PreviewColourCount; ++index)
        for (const ScreenDither mode : AllModes) {
            const Rgb colour = previewColour(index);
            ScreenImage screen{};
            ScreenConverter(mode).convert(flatFrame(linearOfRgb(colour)), screen);
            const int number = index > 7 ? index - 7 : index;
            const std::uint8_t expected = static_cast<std::uint8_t>((index > 7 ? 0x40 : 0) | number << 3 | number);
            for (std::size_t i = 0; i < ScreenBitmapSize; ++i) ASSERT_EQ(screen[i], 0) << index;
            for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) ASSERT_EQ(screen[i], expected) << index;
        }
}

TEST(ScreenConverter, RandomTwoColourCellsComeOutExactlyWithoutFlash) {
    std::mt19937 random(11);
    LinearFrame frame;
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column) {
            const bool bright = random() % 2;
            const int a = static_cast<int>(random() % 8), b = static_cast<int>(random() % 8);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    frame.at(column * 8 + x, row * 8 + y) = linearOfRgb(displayPalette(random() % 2 ? a : b, bright));
        }
    for (const ScreenDither mode : AllModes) {
        ScreenImage screen{};
        ScreenConverter(mode).convert(frame, screen);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                const Linear shown = linearOfRgb(shownAt(screen, x, y));
                const Linear& source = frame.at(x, y);
                ASSERT_TRUE(shown.r == source.r && shown.g == source.g && shown.b == source.b)
                    << static_cast<int>(mode) << " " << x << "," << y;
            }
        for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) EXPECT_FALSE(flashOf(screen[i]));
    }
}

// A flat red from 192 to 255: normal red while it is nearer in CIELAB to the
// normal colour, bright from there on, switching once.
TEST(ScreenConverter, BrightnessFollowsTheNearerColourAcrossTheBoundary) {
    for (const int number : {2, 4, 7}) {
        int switches = 0;
        bool lastBright = false;
        for (int level = 192; level <= 255; ++level) {
            const Rgb source{static_cast<std::uint8_t>(number & 2 ? level : 0),
                             static_cast<std::uint8_t>(number & 4 ? level : 0),
                             static_cast<std::uint8_t>(number & 1 ? level : 0)};
            const Lab lab = labOf(linearOfRgb(source));
            const bool nearerBright = squaredDistance(lab, labOf(linearOfRgb(displayPalette(number, true)))) <
                                      squaredDistance(lab, labOf(linearOfRgb(displayPalette(number, false))));
            ScreenImage screen{};
            ScreenConverter(ScreenDither::None).convert(flatFrame(linearOfRgb(source)), screen);
            const std::uint8_t a = screen[attributeOffset(5, 5)];
            EXPECT_EQ(paperOf(a), number) << level;
            EXPECT_EQ(brightOf(a), nearerBright) << number << " at " << level;
            if (level > 192 && brightOf(a) != lastBright) ++switches;
            lastBright = brightOf(a);
        }
        EXPECT_EQ(switches, 1) << number;
        EXPECT_TRUE(lastBright);
    }
}

// A cell of bright white and normal blue pixels cannot show both: it takes
// the brightness whose best pair has the least error.
TEST(ScreenConverter, ACellMixingBrightnessesTakesOneOfThem) {
    LinearFrame frame = flatFrame({});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            frame.at(x, y) = linearOfRgb(x < 5 ? displayPalette(7, true) : displayPalette(1, false));
    ScreenImage screen{};
    ScreenConverter(ScreenDither::None).convert(frame, screen);
    // Five columns of white lose more by going grey than three of blue by going bright.
    EXPECT_EQ(screen[attributeOffset(0, 0)], 0x40 | 1 << 3 | 7);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(cellByte(screen, 0, 0, y), 0xF8);
}

TEST(ScreenConverter, OneColourCellsTakeTheirNeighboursAttribute) {
    // Cell (0, 0) blue and yellow, (1, 0) all yellow, (2, 0) all blue, (0, 1) all blue.
    LinearFrame frame = flatFrame({});
    const Linear blue = linearOfRgb(displayPalette(1, false)), yellow = linearOfRgb(displayPalette(6, false));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) frame.at(x, y) = (x + y) % 2 ? yellow : blue;
    fillCell(frame, 1, 0, yellow);
    fillCell(frame, 2, 0, blue);
    fillCell(frame, 0, 1, blue);
    const std::uint8_t pair = 1 << 3 | 6;  // the higher colour number is ink
    for (const ScreenDither mode : AllModes) {
        ScreenImage screen{};
        ScreenConverter(mode).convert(frame, screen);
        EXPECT_EQ(screen[attributeOffset(0, 0)], pair);
        if (screenDitherMethod(mode).cellsAlone) {
            // Each cell on its own: ink and paper both its colour.
            EXPECT_EQ(screen[attributeOffset(0, 1)], 6 << 3 | 6);
            EXPECT_EQ(screen[attributeOffset(0, 2)], 1 << 3 | 1);
            EXPECT_EQ(screen[attributeOffset(1, 0)], 1 << 3 | 1);
            EXPECT_EQ(cellByte(screen, 1, 0, 3), 0x00);
        } else {
            EXPECT_EQ(screen[attributeOffset(0, 1)], pair);
            EXPECT_EQ(cellByte(screen, 1, 0, 3), 0xFF);  // yellow is the ink
            EXPECT_EQ(screen[attributeOffset(0, 2)], pair);
            EXPECT_EQ(cellByte(screen, 2, 0, 3), 0x00);      // blue is the paper
            EXPECT_EQ(screen[attributeOffset(1, 0)], pair);  // from the cell above
        }
    }
}

LinearFrame noisyFrame(unsigned seed) {
    std::mt19937 random(seed);
    LinearFrame frame;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            frame.at(x, y) = {static_cast<float>(x) / 255, static_cast<float>(random() % 1000) / 1000,
                              static_cast<float>(y) / 191};
    return frame;
}

// The cells other than the two changed blocks whose bytes differ.
int otherCellsChanged(const ScreenImage& before, const ScreenImage& after) {
    int changed = 0;
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column) {
            bool same = before[attributeOffset(row, column)] == after[attributeOffset(row, column)];
            for (int y = 0; y < 8; ++y)
                same = same && cellByte(before, column, row, y) == cellByte(after, column, row, y);
            const bool blockChanged = (column == 10 && row == 7) || (column == 20 && row == 15);
            if (!blockChanged && !same) ++changed;
        }
    return changed;
}

TEST(ScreenConverter, CellsAloneChangeOnlyWhereTheirBlockChanged) {
    LinearFrame first = noisyFrame(1);
    // A yellow cell beside the block that changes: it could borrow the
    // attribute of a neighbour holding yellow, which the block becomes.
    const Linear blue = linearOfRgb(displayPalette(1, false)), yellow = linearOfRgb(displayPalette(6, false));
    fillCell(first, 11, 7, yellow);
    LinearFrame second = first;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) second.at(80 + x, 56 + y) = (x + y) % 2 ? yellow : blue;
    second.at(8 * 20 + 3, 8 * 15 + 4) = {0, 0, 0};  // one pixel of another block
    ScreenImage before{}, after{};
    for (const ScreenDither mode : AllModes) {
        ScreenConverter converter(mode);
        converter.convert(first, before);
        converter.convert(second, after);
        if (screenDitherMethod(mode).cellsAlone) {
            EXPECT_EQ(otherCellsChanged(before, after), 0);
            EXPECT_NE(before, after);
        } else {
            // The others carry the change on: diffusion into later cells, and
            // both the neighbour's attribute into the yellow cell.
            EXPECT_GT(otherCellsChanged(before, after), 0) << static_cast<int>(mode);
        }
    }
}

TEST(ScreenConverter, TheSameFrameGivesTheSameBytesEveryTime) {
    const LinearFrame frame = noisyFrame(2);
    for (const ScreenDither mode : AllModes) {
        ScreenConverter converter(mode);
        ScreenImage first{}, again{}, other{};
        converter.convert(frame, first);
        converter.convert(noisyFrame(3), other);
        converter.convert(frame, again);
        EXPECT_EQ(first, again) << static_cast<int>(mode);
    }
}

// A converter takes the choices of the frame before for cells whose inputs
// did not change: each frame of an animation that changes a block, a pixel
// near the end, nothing, and everything gives the bytes a fresh converter
// gives it.
TEST(ScreenConverter, CellsTakenFromTheFrameBeforeAreTheCellsSearchedAgain) {
    std::vector<LinearFrame> frames{noisyFrame(4)};
    frames.push_back(frames.back());
    fillCell(frames.back(), 12, 9, linearOfRgb(displayPalette(2, true)));
    frames.push_back(frames.back());
    frames.back().at(250, 190) = {1, 1, 1};
    frames.push_back(frames.back());
    frames.push_back(noisyFrame(5));
    for (const ScreenDither mode : AllModes) {
        ScreenConverter remembering(mode);
        for (std::size_t n = 0; n < frames.size(); ++n) {
            ScreenImage kept{}, fresh{};
            remembering.convert(frames[n], kept);
            ScreenConverter(mode).convert(frames[n], fresh);
            EXPECT_EQ(kept, fresh) << "mode " << static_cast<int>(mode) << ", frame " << n;
        }
    }
}

TEST(PictureToScreen, InvertTakesOneMinusEachLinearChannel) {
    RgbaImage picture{256, 192, std::vector<std::uint8_t>(256 * 192 * 4, 0)};
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) picture.pixels[i + 3] = 255;
    ScreenImage screen{};
    PictureToScreen({ScreenDither::Diffuse, true, Fit::Contain}).convert(picture, screen);
    for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) EXPECT_EQ(screen[i], 0x40 | 7 << 3 | 7);
}

// The scaler places and weighs pixels as the chunk import's brightness does:
// the mean luminance of each 4 x 4 block is that cell's brightness.
TEST(LinearScaler, AgreesWithTheChunkImportsGeometry) {
    std::mt19937 random(9);
    for (const auto& [width, height] :
         {std::pair{100, 77}, std::pair{64, 48}, std::pair{300, 170}, std::pair{512, 384}})
        for (const Fit fit : {Fit::Contain, Fit::Cover, Fit::Stretch}) {
            RgbaImage picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4))};
            for (auto& byte : picture.pixels) byte = static_cast<std::uint8_t>(random());
            LinearFrame frame;
            LinearScaler().scale(picture, fit, frame);
            CellBrightness cells{};
            BrightnessMeter().measure(picture, fit, cells);
            if (width == 64) continue;  // the chunk import gives each cell one pixel there; so does contain here
            for (int cy = 0; cy < 48; ++cy)
                for (int cx = 0; cx < 64; ++cx) {
                    double sum = 0;
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x) {
                            const Linear& p = frame.at(4 * cx + x, 4 * cy + y);
                            sum += 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
                        }
                    ASSERT_NEAR(sum / 16, cells[static_cast<std::size_t>(cy * 64 + cx)], 2e-5)
                        << width << "x" << height << " fit " << static_cast<int>(fit) << " at " << cx << "," << cy;
                }
        }
}

TEST(LinearScaler, AOnePixelACellPictureFillsEachBlock) {
    RgbaImage picture{64, 48, std::vector<std::uint8_t>(64 * 48 * 4)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i * 7);
    LinearFrame frame;
    LinearScaler().scale(picture, Fit::Contain, frame);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::uint8_t* p = picture.row(y / 4) + 4 * (x / 4);
            const float alpha = static_cast<float>(p[3]) / 255;
            ASSERT_NEAR(frame.at(x, y).g, linearOf(p[1]) * alpha, 1e-6) << x << "," << y;
        }
}

}  // namespace
}  // namespace blokaro
