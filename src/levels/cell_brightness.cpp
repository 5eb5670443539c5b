#include "levels/cell_brightness.h"

#include <algorithm>
#include <cmath>

#include "levels/tone.h"

namespace blokaro {

namespace {

constexpr int TargetWidth = 256;
constexpr int TargetHeight = 192;

void measureFullSize(const RgbaImage& picture, CellBrightness& cells) {
    const ToneTables& tables = toneTables();
    cells.fill(0.0);
    for (int y = 0; y < TargetHeight; ++y) {
        const std::uint8_t* pixel = picture.row(y);
        double* cellRow = &cells[static_cast<std::size_t>(y / 4) * CellColumns];
        for (int cx = 0; cx < CellColumns; ++cx, pixel += 16) {
            cellRow[cx] += luminanceOf(pixel, tables) + luminanceOf(pixel + 4, tables) +
                           luminanceOf(pixel + 8, tables) + luminanceOf(pixel + 12, tables);
        }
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
