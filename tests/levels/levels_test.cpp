// Tone, fit and the level rule, on brightness values and tiny pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <tuple>
#include <vector>

#include "image/image_decoder.h"
#include "levels/cell_brightness.h"
#include "levels/levels.h"
#include "levels/picture_to_chunk.h"
#include "levels/tone.h"
#include "levels/tone_curve.h"
#include "picture_encoders.h"

namespace blokaro::test {
namespace {

int levelAt(const ChunkImage& chunk, int x, int y) {
    const std::uint8_t byte = chunk[static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x / 2)];
    return x % 2 == 0 ? byte & 15 : byte >> 4;
}

ChunkImage levelsOf(double brightness, Dither dither, bool invert = false) {
    CellBrightness cells;
    cells.fill(brightness);
    ChunkImage chunk{};
    chooseLevels(cells, dither, invert, chunk);
    return chunk;
}

TEST(Tone, DecodesSrgbToLinearLight) {
    EXPECT_EQ(linearFromSrgb(0), 0.0);
    EXPECT_EQ(linearFromSrgb(255), 1.0);
    EXPECT_DOUBLE_EQ(linearFromSrgb(10), 10 / 255.0 / 12.92);  // 0.0392 is on the straight part
    EXPECT_DOUBLE_EQ(linearFromSrgb(11), std::pow((11 / 255.0 + 0.055) / 1.055, 2.4));
    EXPECT_NEAR(linearFromSrgb(128), 0.2158605, 1e-7);
}

TEST(Tone, LuminanceWeighsTheChannelsAndAlphaDarkensOverBlack) {
    const std::uint8_t green[] = {0, 255, 0, 255};
    const std::uint8_t halfRed[] = {255, 0, 0, 51};
    const std::uint8_t clear[] = {255, 255, 255, 0};
    const std::uint8_t white[] = {255, 255, 255, 255};
    EXPECT_DOUBLE_EQ(luminanceOf(green), 0.7152);
    EXPECT_DOUBLE_EQ(luminanceOf(halfRed), 0.2126 * 0.2);
    EXPECT_EQ(luminanceOf(clear), 0.0);
    EXPECT_DOUBLE_EQ(luminanceOf(white), 1.0);
}

// Every boundary between two neighbouring levels: the midpoint itself goes
// to the lower level, anything above it to the upper one. In both modes the
// first cell has no error carried in; with none every cell is the same.
TEST(LevelRule, EveryBoundaryInBothModes) {
    for (int lower = 0; lower < 15; ++lower) {
        const double middle = (levelCoverage(lower) + levelCoverage(lower + 1)) / 2;
        const struct {
            double b;
            int level;
        } table[] = {{std::nextafter(middle, 0.0), lower}, {middle, lower}, {std::nextafter(middle, 2.0), lower + 1}};
        for (const auto& row : table) {
            SCOPED_TRACE(::testing::Message()
                         << "b = " << row.b << " between levels " << lower << " and " << lower + 1);
            EXPECT_EQ(nearestLevel(row.b), row.level);
            EXPECT_EQ(levelAt(levelsOf(row.b, Dither::Diffuse), 0, 0), row.level);
            const ChunkImage none = levelsOf(row.b, Dither::None);
            for (int y = 0; y < CellRows; ++y)
                for (int x = 0; x < CellColumns; ++x) ASSERT_EQ(levelAt(none, x, y), row.level) << x << "," << y;
        }
    }
    EXPECT_EQ(levelCoverage(0), 0.0);
    EXPECT_EQ(levelCoverage(1), 2 / 16.0);
    EXPECT_EQ(levelCoverage(15), 1.0);
    EXPECT_EQ(nearestLevel(-0.5), 0);
    EXPECT_EQ(nearestLevel(1.5), 15);
    EXPECT_EQ(nearestLevel(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(nearestLevel(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(nearestLevel(std::numeric_limits<double>::infinity()), 15);
}

double meanCoverage(const ChunkImage& chunk) {
    double sum = 0;
    for (int y = 0; y < CellRows; ++y)
        for (int x = 0; x < CellColumns; ++x) sum += levelCoverage(levelAt(chunk, x, y));
    return sum / (CellRows * CellColumns);
}

TEST(Diffusion, UniformGreyKeepsItsAverage) {
    for (const double grey : {0.03, 0.3, 0.53, 0.71, 0.97}) {
        SCOPED_TRACE(grey);
        const ChunkImage diffused = levelsOf(grey, Dither::Diffuse);
        // Only the shares that fall off the right and bottom edges are lost.
        EXPECT_NEAR(meanCoverage(diffused), grey, 0.003);
        // Without diffusion every cell takes the one nearest level, which misses the average.
        EXPECT_GT(std::fabs(meanCoverage(levelsOf(grey, Dither::None)) - grey), 0.005);
    }
}

// The level of cell (x, y) when only the given cells are lit.
int levelWith(std::initializer_list<std::tuple<int, int, double>> lit, int x, int y) {
    CellBrightness cells{};
    for (const auto& [cx, cy, b] : lit) cells[static_cast<std::size_t>(cy * CellColumns + cx)] = b;
    ChunkImage chunk{};
    chooseLevels(cells, Dither::Diffuse, false, chunk);
    return levelAt(chunk, x, y);
}

// A source cell of 1/32 stays at level 0 and passes all of 1/32 on. A
// neighbour set so that its share brings it exactly to the boundary of
// level 1 (1/16) stays at 0 (the tie); a hair more tips it to 1. All values
// are exact binary fractions, so the ties are exact. (The 1/16 below-right
// share mixes with the others everywhere; the average test covers it.)
TEST(Diffusion, PassesTheFloydSteinbergSharesExactly) {
    constexpr double Source = 1 / 32.0;
    constexpr double Hair = 1.0 / (1 << 20);
    const struct {
        const char* share;
        int sourceX, x, y;
        double received;
    } table[] = {
        {"7/16 to the right", 5, 6, 0, Source * 7 / 16},
        {"3/16 below-left", 5, 4, 1, Source * 3 / 16},
        // At the right edge: 5/16 below, with 7/16 of what below-left passed on.
        {"5/16 below", 63, 63, 1, Source * 5 / 16 + Source * 3 / 16 * 7 / 16},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.share);
        const double tie = 1 / 16.0 - row.received;
        EXPECT_EQ(levelWith({{row.sourceX, 0, Source}, {row.x, row.y, tie}}, row.x, row.y), 0);
        EXPECT_EQ(levelWith({{row.sourceX, 0, Source}, {row.x, row.y, tie + Hair}}, row.x, row.y), 1);
    }
    // Shares past the right edge are dropped, not wrapped into the next row.
    EXPECT_EQ(levelWith({{63, 0, 0.06}, {0, 1, 1 / 16.0}}, 0, 1), 0);
}

// The diffusion as written: rows top to bottom, each left to right, the
// nearest level by comparing distances. The picture must come out the same to
// the last cell, whatever order the code visits the cells in.
ChunkImage diffusedRowByRow(const CellBrightness& cells, bool invert) {
    std::vector<double> carried((CellColumns + 2) * (CellRows + 1), 0.0);
    const auto at = [&carried](int x, int y) -> double& {
        return carried[static_cast<std::size_t>(y * (CellColumns + 2) + x + 1)];
    };
    ChunkImage chunk{};
    for (int y = 0; y < CellRows; ++y)
        for (int x = 0; x < CellColumns; ++x) {
            const double b = cells[static_cast<std::size_t>(y * CellColumns + x)];
            const double e = (invert ? 1 - b : b) + at(x, y);
            int level = 0;
            for (int candidate = 1; candidate < 16; ++candidate)
                if (std::fabs(e - levelCoverage(candidate)) < std::fabs(e - levelCoverage(level))) level = candidate;
            chunk[static_cast<std::size_t>(y * 32 + x / 2)] |= static_cast<std::uint8_t>(level << (x % 2 * 4));
            const double error = e - levelCoverage(level);
            at(x + 1, y) += error * 7 / 16;
            at(x - 1, y + 1) += error * 3 / 16;
            at(x, y + 1) += error * 5 / 16;
            at(x + 1, y + 1) += error * 1 / 16;
        }
    return chunk;
}

TEST(Diffusion, GivesTheLevelsOfTheRowByRowRule) {
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) / static_cast<double>(1u << 24);
    };
    CellBrightness noise{}, ramp{}, dark{};
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = next();
        ramp[i] = static_cast<double>(i % CellColumns) / CellColumns * 0.6 + static_cast<double>(i / CellColumns) / 120;
        dark[i] = next() / 12;
    }
    const struct {
        const char* name;
        const CellBrightness& cells;
    } table[] = {{"noise", noise}, {"ramp", ramp}, {"dark", dark}};
    for (const auto& row : table)
        for (const bool invert : {false, true}) {
            ChunkImage chunk{};
            chooseLevels(row.cells, Dither::Diffuse, invert, chunk);
            EXPECT_EQ(chunk, diffusedRowByRow(row.cells, invert)) << row.name << (invert ? " inverted" : "");
        }
}

TEST(LevelRule, InvertUsesOneMinusTheBrightness) {
    EXPECT_EQ(levelAt(levelsOf(0.2, Dither::None, true), 0, 0), 12);  // 0.8 is nearest 13/16
    EXPECT_EQ(levelAt(levelsOf(0.0, Dither::None, true), 0, 0), 15);
    EXPECT_EQ(levelAt(levelsOf(1.0, Dither::Diffuse, true), 9, 9), 0);
}

TEST(LevelRule, CellsPackTwoToAByteLeftInTheLowNibble) {
    CellBrightness cells{};
    cells[1] = 1.0;   // (1, 0): high nibble of byte 0
    cells[64] = 1.0;  // (0, 1): low nibble of byte 32
    ChunkImage chunk{};
    chunk.fill(0xAA);  // every byte is rewritten
    chooseLevels(cells, Dither::None, false, chunk);
    EXPECT_EQ(chunk[0], 0xF0);
    EXPECT_EQ(chunk[32], 0x0F);
    EXPECT_EQ(chunk[1], 0x00);
}

// Each 8 x 8 block of cells holds every threshold (k + 1/2)/64 once, and the
// pattern repeats across the picture from its top left corner.
TEST(OrderedDither, EveryThresholdOnceInEachBlock) {
    for (int top = 0; top < CellRows; top += 8)
        for (int left = 0; left < CellColumns; left += 8) {
            std::vector<int> seen(64, 0);
            for (int y = top; y < top + 8; ++y)
                for (int x = left; x < left + 8; ++x) {
                    const double k = orderedThreshold(x, y) * 64 - 0.5;
                    ASSERT_EQ(k, std::floor(k)) << x << "," << y;
                    ASSERT_GE(k, 0);
                    ASSERT_LT(k, 64);
                    ++seen[static_cast<std::size_t>(k)];
                    ASSERT_EQ(orderedThreshold(x, y), orderedThreshold(x % 8, y % 8));
                }
            EXPECT_EQ(seen, std::vector<int>(64, 1)) << left << "," << top;
        }
    // Neighbours differ by a lot: the pattern is spread, not a ramp.
    EXPECT_EQ(orderedThreshold(0, 0), 0.5 / 64);
    EXPECT_EQ(orderedThreshold(1, 1), 16.5 / 64);
    EXPECT_EQ(orderedThreshold(1, 0), 32.5 / 64);
}

TEST(OrderedDither, LevelBetweenTheTwoCoveragesThatHoldB) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double b, threshold;
        int level;
    } table[] = {
        {0.0, 0.5 / 64, 0},   {1 / 16.0, 0.49, 1},  // half way to level 1 (2/16)
        {1 / 16.0, 0.5, 0},   {2 / 16.0, 63.5 / 64, 1}, {2 / 16.0, 0.5 / 64, 1},
        {5 / 32.0, 0.49, 2},  // half way between 2/16 and 3/16
        {5 / 32.0, 0.51, 1},  {10 / 16.0, 0.5 / 64, 9}, {15.9 / 16, 63.5 / 64, 14},
        {1.0, 63.5 / 64, 15}, {-0.1, 0.5 / 64, 0},      {1.5, 0.5 / 64, 15},
        {nan, 0.5 / 64, 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(orderedLevel(row.b, row.threshold), row.level) << "b = " << row.b << ", t = " << row.threshold;
}

// A uniform grey lights the upper of its two levels in the share of each
// block's cells that b is of the way between them: the mean is kept.
TEST(OrderedDither, UniformGreyKeepsItsAverageInEveryBlock) {
    const struct {
        double grey;
        int lower, upperCells;  // of the 64 cells of a block
    } table[] = {{0.0, 0, 0},    {1 / 32.0, 0, 16}, {0.5, 7, 0}, {(8 + 3 / 8.0) / 16, 7, 24},
                 {0.99, 14, 54}, {1.0, 15, 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.grey);
        const ChunkImage chunk = levelsOf(row.grey, Dither::Ordered);
        for (int top = 0; top < CellRows; top += 8)
            for (int left = 0; left < CellColumns; left += 8) {
                int upper = 0;
                for (int y = top; y < top + 8; ++y)
                    for (int x = left; x < left + 8; ++x) {
                        const int level = levelAt(chunk, x, y);
                        ASSERT_TRUE(level == row.lower || level == row.lower + 1) << x << "," << y << ": " << level;
                        upper += level - row.lower;
                    }
                ASSERT_EQ(upper, row.upperCells) << left << "," << top;
            }
    }
}

CellBrightness noiseCells(std::uint32_t seed, double scale = 1) {
    CellBrightness cells{};
    for (double& b : cells) {
        seed = seed * 1103515245u + 12345u;
        b = (seed >> 8) / static_cast<double>(1u << 24) * scale;
    }
    return cells;
}

// The share of cells outside a moved block whose level changed: an animation
// whose background stays still. A dither that carries no error (ordered,
// none) keeps every one; diffusion carries the block's change into the cells
// right of and below it.
TEST(LevelRule, AStillBackgroundKeepsItsLevelsUnlessDiffused) {
    const CellBrightness background = noiseCells(7);
    CellBrightness moved = background;
    const auto inBlock = [](int x, int y) { return x >= 20 && x < 28 && y >= 10 && y < 18; };
    for (int y = 0; y < CellRows; ++y)
        for (int x = 0; x < CellColumns; ++x)
            if (inBlock(x, y)) {
                double& b = moved[static_cast<std::size_t>(y * CellColumns + x)];
                b = 1 - b;
            }
    for (const DitherMethod& row : ditherMethods())
        for (const bool invert : {false, true}) {
            ChunkImage before{}, after{};
            chooseLevels(background, row.dither, invert, before);
            chooseLevels(moved, row.dither, invert, after);
            int changed = 0, outside = 0;
            for (int y = 0; y < CellRows; ++y)
                for (int x = 0; x < CellColumns; ++x)
                    if (!inBlock(x, y)) {
                        ++outside;
                        changed += levelAt(before, x, y) != levelAt(after, x, y) ? 1 : 0;
                    }
            EXPECT_EQ(changed > 0, row.carriesError) << row.name << " changed " << changed << " of " << outside;
            EXPECT_NE(before, after);  // the block itself did change
        }
}

TEST(ToneCurve, StretchThenGammaThenTheLevels) {
    const auto range = [](double darkest, double brightest) {
        BrightnessRange r;
        r.darkest = darkest;
        r.brightest = brightest;
        return r;
    };
    const struct {
        const char* name;
        ToneCurve curve;
        double b, expected;
    } table[] = {
        {"gamma 2 lifts the dark", {2.0, std::nullopt}, 0.25, 0.5},
        {"gamma 0.5 darkens", {0.5, std::nullopt}, 0.5, 0.25},
        {"gamma 5 at the top", {5.0, std::nullopt}, 1.0, 1.0},
        {"gamma 0.2 at black", {0.2, std::nullopt}, 0.0, 0.0},
        {"gamma holds a value beyond white", {2.0, std::nullopt}, 1.5, 1.0},
        {"stretch: darkest to 0", {1.0, range(0.1, 0.3)}, 0.1, 0.0},
        {"stretch: brightest to 1", {1.0, range(0.1, 0.3)}, 0.3, 1.0},
        {"stretch: a quarter of the way", {1.0, range(0.125, 0.25)}, 0.15625, 0.25},
        {"stretch holds a value outside the range", {1.0, range(0.1, 0.3)}, 0.05, 0.0},
        {"stretch, then gamma", {2.0, range(0.125, 0.25)}, 0.15625, 0.5},
        {"a range of one value is not stretched", {1.0, range(0.2, 0.2)}, 0.2, 0.2},
        {"an empty range is not stretched", {1.0, BrightnessRange{}}, 0.7, 0.7},
    };
    for (const auto& row : table) {
        CellBrightness cells;
        cells.fill(row.b);
        applyToneCurve(row.curve, cells);
        EXPECT_DOUBLE_EQ(cells[0], row.expected) << row.name;
        EXPECT_EQ(cells[0], cells.back()) << row.name;
    }
}

// The default curve returns every value to the bit, so the default import is
// today's; a dark picture gets lit levels only with the curve.
TEST(ToneCurve, TheDefaultLeavesEveryBitAndTheCurveLightsADarkPicture) {
    const CellBrightness dark = noiseCells(3, 0.06);
    CellBrightness same = dark;
    applyToneCurve(ToneCurve{}, same);
    EXPECT_EQ(std::memcmp(same.data(), dark.data(), sizeof dark), 0);

    BrightnessRange range;
    range.include(dark);
    EXPECT_LT(range.brightest, 0.06);
    const auto litCells = [](const CellBrightness& cells) {
        ChunkImage chunk{};
        chooseLevels(cells, Dither::None, false, chunk);
        int lit = 0;
        for (int y = 0; y < CellRows; ++y)
            for (int x = 0; x < CellColumns; ++x) lit += levelAt(chunk, x, y) > 0 ? 1 : 0;
        return lit;
    };
    const int cells = CellColumns * CellRows;
    EXPECT_EQ(litCells(dark), 0);  // all below 1/16, the boundary of level 1: black
    for (const ToneCurve& curve : {ToneCurve{2.2, std::nullopt}, ToneCurve{1.0, range}}) {
        CellBrightness lifted = dark;
        applyToneCurve(curve, lifted);
        EXPECT_GT(litCells(lifted), cells / 2) << curve.gamma;
    }
}

CellBrightness measure(const RgbaImage& picture, Fit fit) {
    BrightnessMeter meter;
    CellBrightness cells{};
    meter.measure(picture, fit, cells);
    return cells;
}

double cell(const CellBrightness& cells, int x, int y) { return cells[static_cast<std::size_t>(y * CellColumns + x)]; }

void setPixel(RgbaImage& image, int x, int y, std::uint8_t value) {
    std::uint8_t* p = image.row(y) + 4 * x;
    p[0] = p[1] = p[2] = value;
    p[3] = 255;
}

TEST(Geometry, FullSizeAveragesEachFourByFourBlock) {
    RgbaImage picture = solidImage(256, 192, 0, 0, 0);
    setPixel(picture, 4 * 7 + 3, 4 * 5 + 2, 255);  // one white pixel in cell (7, 5)
    for (const Fit fit : {Fit::Contain, Fit::Cover, Fit::Stretch}) {
        const CellBrightness cells = measure(picture, fit);
        EXPECT_DOUBLE_EQ(cell(cells, 7, 5), 1 / 16.0);
        EXPECT_EQ(cell(cells, 8, 5), 0.0);
    }
}

// Each cell's sum of luminanceOf, four pixels of a row at a time and the rows
// in turn, then divided by 16: the value the fast paths must give to the bit.
double plainCellMean(const RgbaImage& picture, int cx, int cy) {
    double sum = 0;
    for (int y = 4 * cy; y < 4 * cy + 4; ++y) {
        const std::uint8_t* p = picture.row(y) + 16 * cx;
        sum += luminanceOf(p) + luminanceOf(p + 4) + luminanceOf(p + 8) + luminanceOf(p + 12);
    }
    return sum / 16;
}

// Opaque bands take a path without alpha; one pixel that is not opaque,
// wherever it is in a band, sends the band back to the path with alpha.
TEST(Geometry, FullSizeCellsAreThePlainSumsWithAndWithoutAlpha) {
    RgbaImage picture = solidImage(256, 192, 0, 0, 0);
    std::uint32_t seed = 99;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        picture.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(seed >> 16);
    }
    picture.row(191)[4 * 255 + 3] = 0;  // the last pixel of the last band
    picture.row(0)[3] = 128;            // the first pixel of the first band
    for (int x = 0; x < 256; ++x) picture.row(4 * 20 + 2)[4 * x + 3] = static_cast<std::uint8_t>(x);  // a band of many
    const CellBrightness cells = measure(picture, Fit::Contain);
    for (int cy = 0; cy < CellRows; ++cy)
        for (int cx = 0; cx < CellColumns; ++cx)
            ASSERT_EQ(cell(cells, cx, cy), plainCellMean(picture, cx, cy)) << cx << "," << cy;
    // The clear pixel darkens its cell: alpha was not ignored there.
    RgbaImage opaque = picture;
    opaque.row(191)[4 * 255 + 3] = 255;
    EXPECT_LT(cell(cells, 63, 47), cell(measure(opaque, Fit::Contain), 63, 47));
}

TEST(Geometry, ChunkSizeGivesEachCellOnePixel) {
    RgbaImage picture = solidImage(64, 48, 0, 0, 0);
    setPixel(picture, 63, 47, 128);
    setPixel(picture, 0, 0, 255);
    const CellBrightness cells = measure(picture, Fit::Cover);
    EXPECT_DOUBLE_EQ(cell(cells, 63, 47), linearFromSrgb(128));
    EXPECT_EQ(cell(cells, 0, 0), 1.0);
    EXPECT_EQ(cell(cells, 1, 0), 0.0);
}

// 8 x 3, white in columns 2-5 between black ones: twice as wide as 4:3.
RgbaImage widePicture() {
    RgbaImage picture = solidImage(8, 3, 0, 0, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 2; x < 6; ++x) setPixel(picture, x, y, 255);
    return picture;
}

// The expected brightness of every cell, from a rule per cell.
template <typename Rule>
void expectCells(const CellBrightness& cells, Rule rule) {
    for (int y = 0; y < CellRows; ++y)
        for (int x = 0; x < CellColumns; ++x) ASSERT_NEAR(cell(cells, x, y), rule(x, y), 1e-12) << x << "," << y;
}

TEST(Geometry, TheThreeFitsOfAWidePicture) {
    // contain: 256 x 96 in the middle rows 48-143 (cell rows 12-35), the white
    // band at x 64-191 (cell columns 16-47).
    expectCells(measure(widePicture(), Fit::Contain),
                [](int x, int y) { return y >= 12 && y < 36 && x >= 16 && x < 48 ? 1.0 : 0.0; });
    // cover: 512 x 192 with a quarter cropped at each side: only the white band is left.
    expectCells(measure(widePicture(), Fit::Cover), [](int, int) { return 1.0; });
    // stretch: each source column 32 pixels wide, each row 64 high.
    expectCells(measure(widePicture(), Fit::Stretch), [](int x, int) { return x >= 16 && x < 48 ? 1.0 : 0.0; });
}

TEST(Geometry, AreaAveragingSharesAPixelThatTwoSourcePixelsCover) {
    // Three columns stretched to 256: each 85 1/3 pixels wide. Target pixel 85
    // is one third white, so cell 21 (pixels 84-87) is (1 + 1/3) / 4.
    RgbaImage picture = solidImage(3, 1, 0, 0, 0);
    setPixel(picture, 0, 0, 255);
    setPixel(picture, 2, 0, 255);
    const CellBrightness cells = measure(picture, Fit::Stretch);
    EXPECT_NEAR(cell(cells, 21, 0), (1 + 1 / 3.0) / 4, 1e-9);
    EXPECT_NEAR(cell(cells, 20, 47), 1.0, 1e-9);
    EXPECT_NEAR(cell(cells, 22, 10), 0.0, 1e-9);
    EXPECT_NEAR(cell(cells, 63, 10), 1.0, 1e-9);
}

TEST(Geometry, DownscalingAveragesInLinearLight) {
    // A 512 x 384 checkerboard of black and white halves to mid-grey light
    // (0.5), not to the sRGB value 128 (0.216).
    RgbaImage picture = solidImage(512, 384, 0, 0, 0);
    for (int y = 0; y < 384; ++y)
        for (int x = (y % 2); x < 512; x += 2) setPixel(picture, x, y, 255);
    const CellBrightness cells = measure(picture, Fit::Contain);
    expectCells(cells, [](int, int) { return 0.5; });
}

TEST(PictureToChunk, TheSameFrameGivesTheSameBytes) {
    RgbaImage picture = solidImage(300, 170, 0, 0, 0);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        if (i % 4 != 3) picture.pixels[i] = static_cast<std::uint8_t>(i * 13 % 251);
    PictureToChunk converter({Dither::Diffuse, false, Fit::Cover});
    ChunkImage first{}, second{};
    converter.convert(picture, first);
    converter.convert(picture, second);
    EXPECT_EQ(first, second);
    PictureToChunk fresh({Dither::Diffuse, false, Fit::Cover});
    ChunkImage third{};
    fresh.convert(picture, third);
    EXPECT_EQ(first, third);
}

}  // namespace
}  // namespace blokaro::test

namespace blokaro::test {
namespace {

struct Size {
    int width, height;
};
// The two sizes of their own paths, down- and upscaling, both directions
// cropped or letterboxed, and pictures thinner than a target pixel.
const Size Sizes[] = {{256, 192}, {64, 48}, {300, 170}, {170, 300}, {513, 385}, {1000, 7}, {7, 1000}, {3, 2}, {1, 1}};

TEST(StreamedMeasure, BottomUpRowsGiveTheCellsOfTopDownOnesToTheBit) {
    for (const Size size : Sizes) {
        const RgbaImage picture = noisyPicture(size.width, size.height, 7);
        for (const Fit fit : {Fit::Contain, Fit::Cover, Fit::Stretch}) {
            BrightnessMeter meter;
            CellBrightness topDown{}, bottomUp{};
            meter.measure(picture, fit, topDown);
            meter.start(picture.width, picture.height, fit, RowOrder::BottomUp);
            for (int y = picture.height - 1; y >= 0; --y) meter.addRow(picture.row(y));
            meter.finish(bottomUp);
            ASSERT_EQ(topDown, bottomUp) << size.width << " x " << size.height;
        }
    }
}

TEST(StreamedMeasure, ACanvasMeasuredAgainWhereItChangedIsMeasuredAsAWhole) {
    for (const Size size : Sizes) {
        for (const Fit fit : {Fit::Contain, Fit::Cover}) {
            RgbaImage canvas = noisyPicture(size.width, size.height, 3);
            BrightnessMeter meter;
            CellBrightness cells{};
            const PixelRect whole{0, 0, size.width, size.height};
            meter.measureChanged(canvas, std::span(&whole, 1), fit, cells);
            std::uint32_t seed = 11;
            for (int n = 0; n < 12; ++n) {
                PixelRect changed[2];
                repaintAtRandom(canvas, seed, changed);
                meter.measureChanged(canvas, changed, fit, cells);
                ASSERT_EQ(cells, measure(canvas, fit)) << size.width << " x " << size.height << ", change " << n;
            }
        }
    }
}

// What import does: every picture and frame measured as the decoder makes it.
std::vector<ChunkImage> chunksThroughTheSink(const Bytes& bytes, const ChunkingOptions& options) {
    PictureToChunk converter(options);
    std::vector<ChunkImage> chunks;
    ChunkingSink sink(converter, [&chunks](const ChunkImage& chunk) -> Result<void> {
        chunks.push_back(chunk);
        return {};
    });
    const Result<void> outcome = decodeImageBytes(bytes.data(), bytes.size(), sink);
    EXPECT_TRUE(outcome.ok()) << outcome.failure().detail;
    return chunks;
}

std::vector<ChunkImage> chunksOfWholeFrames(const Bytes& bytes, const ChunkingOptions& options) {
    PictureToChunk converter(options);
    std::vector<ChunkImage> chunks;
    const Result<void> outcome =
        decodeImageBytes(bytes.data(), bytes.size(), [&](const RgbaImage& frame) -> Result<void> {
            chunks.emplace_back();
            converter.convert(frame, chunks.back());
            return {};
        });
    EXPECT_TRUE(outcome.ok()) << outcome.failure().detail;
    return chunks;
}

TEST(ChunkingSink, GivesTheBytesOfWholeFrames) {
    const RgbaImage picture = noisyPicture(301, 203, 5);
    BmpPicture bmp{picture.width, picture.height, 32, false, 40, 0, {}, {}, {}};
    for (int y = 0; y < picture.height; ++y) {
        Bytes row;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.row(y) + 4 * x;
            row.insert(row.end(), {p[2], p[1], p[0], 0});
        }
        bmp.rows.push_back(row);
    }
    // Frames on a canvas, moved about, each disposal.
    GifPicture gif{90, 70, {0, 0, 0, 250, 250, 250, 30, 160, 90, 200, 20, 20}, {}};
    for (int n = 0; n < 8; ++n) {
        const int width = 10 + 7 * n, height = 5 + 8 * n;
        GifFrame frame{n * 3, 60 - height + n, width, height, {}, n % 4, n % 3 == 0 ? 0 : -1, 0, n == 5, {}};
        for (int i = 0; i < width * height; ++i) frame.indices.push_back(static_cast<std::uint8_t>((i * 7 + n) % 4));
        gif.frames.push_back(frame);
    }
    const Bytes inputs[] = {encodeRgbaPng(picture), encodeRgbaPng(picture, true), encodeBmp(bmp),
                            encodeJpeg(picture, 3, true), encodeGif(gif)};
    for (const Bytes& input : inputs)
        for (const Fit fit : {Fit::Contain, Fit::Cover, Fit::Stretch}) {
            const ChunkingOptions options{Dither::Diffuse, false, fit};
            const std::vector<ChunkImage> streamed = chunksThroughTheSink(input, options);
            EXPECT_FALSE(streamed.empty());
            EXPECT_EQ(streamed, chunksOfWholeFrames(input, options));
        }
}

}  // namespace
}  // namespace blokaro::test
