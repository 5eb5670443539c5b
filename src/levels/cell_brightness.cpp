#include "levels/cell_brightness.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "levels/tone.h"

namespace blokaro {

namespace {

constexpr int TargetWidth = 256;
constexpr int TargetHeight = 192;

// The alpha bytes of two pixels read as one 64-bit word.
constexpr std::uint64_t AlphaBytes = 0xFF000000FF000000;

// Y of an opaque pixel read as a little-endian word: red in the low byte.
// Alpha 255 scales by exactly 1, so this is luminanceOf to the last bit.
inline double opaqueLuminance(std::uint64_t pixel, const ToneTables& t) {
    return t.red[pixel & 0xFF] + t.green[pixel >> 8 & 0xFF] + t.blue[pixel >> 16 & 0xFF];
}

// Four rows of a full-size picture: the pixels of one row of cells.
constexpr std::size_t BandBytes = 4 * 4 * TargetWidth;
static_assert(BandBytes % 32 == 0);

// Whether every pixel of a band is opaque: the alpha bytes of all its words
// together, eight pixels a step.
bool opaqueBand(const std::uint8_t* band) {
    std::uint64_t alpha[4] = {AlphaBytes, AlphaBytes, AlphaBytes, AlphaBytes};
    for (std::size_t i = 0; i < BandBytes; i += 32)
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, band + i + 8 * k, 8);
            alpha[k] &= word;
        }
    return (alpha[0] & alpha[1] & alpha[2] & alpha[3]) == AlphaBytes;
}

// Sums one band of four opaque pixel rows into its 64 cells, two pixels to a
// load; the sums are those of luminanceOf, added in the same order.
void sumOpaqueBand(const std::uint8_t* band, std::size_t rowBytes, const ToneTables& t, double* cellRow) {
    for (int y = 0; y < 4; ++y) {
        const std::uint8_t* pixel = band + static_cast<std::size_t>(y) * rowBytes;
        for (int cx = 0; cx < CellColumns; ++cx, pixel += 16) {
            std::uint64_t left, right;
            std::memcpy(&left, pixel, 8);
            std::memcpy(&right, pixel + 8, 8);
            cellRow[cx] += opaqueLuminance(left, t) + opaqueLuminance(left >> 32, t) + opaqueLuminance(right, t) +
                           opaqueLuminance(right >> 32, t);
        }
    }
}

void sumBand(const std::uint8_t* band, std::size_t rowBytes, const ToneTables& t, double* cellRow) {
    for (int y = 0; y < 4; ++y) {
        const std::uint8_t* pixel = band + static_cast<std::size_t>(y) * rowBytes;
        for (int cx = 0; cx < CellColumns; ++cx, pixel += 16)
            cellRow[cx] += luminanceOf(pixel, t) + luminanceOf(pixel + 4, t) + luminanceOf(pixel + 8, t) +
                           luminanceOf(pixel + 12, t);
    }
}

void measureFullSize(const RgbaImage& picture, CellBrightness& cells) {
    const ToneTables& tables = toneTables();
    cells.fill(0.0);
    for (int cy = 0; cy < CellRows; ++cy) {
        const std::uint8_t* band = picture.row(4 * cy);
        double* cellRow = &cells[static_cast<std::size_t>(cy) * CellColumns];
        if (opaqueBand(band))
            sumOpaqueBand(band, picture.rowBytes(), tables, cellRow);
        else
            sumBand(band, picture.rowBytes(), tables, cellRow);
    }
    for (double& cell : cells) cell /= 16;
}

void measureOnePixelACell(const RgbaImage& picture, CellBrightness& cells) {
    const ToneTables& tables = toneTables();
    for (int y = 0; y < CellRows; ++y)
        for (int x = 0; x < CellColumns; ++x)
            cells[static_cast<std::size_t>(y * CellColumns + x)] = luminanceOf(picture.row(y) + 4 * x, tables);
}

}  // namespace

void BrightnessMeter::measure(const RgbaImage& picture, Fit fit, CellBrightness& cells) {
    if (picture.width == TargetWidth && picture.height == TargetHeight) return measureFullSize(picture, cells);
    if (picture.width == CellColumns && picture.height == CellRows) return measureOnePixelACell(picture, cells);
    prepare(picture.width, picture.height, fit);
    measureScaled(picture, cells);
}

// Source pixel i covers [offset + i x scale, offset + (i + 1) x scale) of the
// target axis; its share in each target pixel is the length of the overlap.
void BrightnessMeter::buildAxis(int sourceSize, int targetSize, double scale, double offset, Axis& axis) {
    axis.first.assign(1, 0);
    axis.shares.clear();
    for (int i = 0; i < sourceSize; ++i) {
        const double start = offset + i * scale;
        const double end = offset + (i + 1) * scale;
        const int firstTarget = std::max(0, static_cast<int>(std::floor(start)));
        const int lastTarget = std::min(targetSize, static_cast<int>(std::ceil(end)));
        for (int t = firstTarget; t < lastTarget; ++t) {
            const double weight = std::min(end, t + 1.0) - std::max(start, static_cast<double>(t));
            if (weight > 0) axis.shares.push_back({t, weight});
        }
        axis.first.push_back(axis.shares.size());
    }
}

void BrightnessMeter::prepare(int width, int height, Fit fit) {
    if (width == width_ && height == height_ && fit == fit_) return;
    double scaleX = static_cast<double>(TargetWidth) / width;
    double scaleY = static_cast<double>(TargetHeight) / height;
    switch (fit) {
    case Fit::Contain:
        scaleX = scaleY = std::min(scaleX, scaleY);
        break;
    case Fit::Cover:
        scaleX = scaleY = std::max(scaleX, scaleY);
        break;
    case Fit::Stretch:
        break;  // each direction on its own
    }
    buildAxis(width, TargetWidth, scaleX, (TargetWidth - width * scaleX) / 2, across_);
    buildAxis(height, TargetHeight, scaleY, (TargetHeight - height * scaleY) / 2, down_);
    sourceRow_.resize(static_cast<std::size_t>(width));
    targetRow_.resize(TargetWidth);
    target_.resize(static_cast<std::size_t>(TargetWidth) * TargetHeight);
    width_ = width;
    height_ = height;
    fit_ = fit;
}

// Row by row: each source row is spread across the target columns, then
// added into the target rows it overlaps. Uncovered area stays black.
void BrightnessMeter::measureScaled(const RgbaImage& picture, CellBrightness& cells) {
    const ToneTables& tables = toneTables();
    std::fill(target_.begin(), target_.end(), 0.0);
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t firstShare = down_.first[static_cast<std::size_t>(y)];
        const std::size_t endShare = down_.first[static_cast<std::size_t>(y) + 1];
        if (firstShare == endShare) continue;  // cropped away
        const std::uint8_t* pixel = picture.row(y);
        for (int x = 0; x < picture.width; ++x)
            sourceRow_[static_cast<std::size_t>(x)] = luminanceOf(pixel + 4 * x, tables);
        std::fill(targetRow_.begin(), targetRow_.end(), 0.0);
        for (int x = 0; x < picture.width; ++x) {
            const double value = sourceRow_[static_cast<std::size_t>(x)];
            for (std::size_t s = across_.first[static_cast<std::size_t>(x)];
                 s < across_.first[static_cast<std::size_t>(x) + 1]; ++s)
                targetRow_[static_cast<std::size_t>(across_.shares[s].target)] += value * across_.shares[s].weight;
        }
        for (std::size_t s = firstShare; s < endShare; ++s) {
            double* out = &target_[static_cast<std::size_t>(down_.shares[s].target) * TargetWidth];
            const double weight = down_.shares[s].weight;
            for (int x = 0; x < TargetWidth; ++x) out[x] += targetRow_[static_cast<std::size_t>(x)] * weight;
        }
    }
    cells.fill(0.0);
    for (int y = 0; y < TargetHeight; ++y) {
        const double* row = &target_[static_cast<std::size_t>(y) * TargetWidth];
        double* cellRow = &cells[static_cast<std::size_t>(y / 4) * CellColumns];
        for (int x = 0; x < TargetWidth; ++x) cellRow[x / 4] += row[x];
    }
    for (double& cell : cells) cell /= 16;
}

}  // namespace blokaro
