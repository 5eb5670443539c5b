#include "colour/linear_frame.h"

#include <algorithm>
#include <cmath>

namespace blokaro {

namespace {

inline Linear decoded(const std::uint8_t* rgba, const std::array<float, 256>& linear) {
    const float alpha = static_cast<float>(rgba[3]) / 255.0f;
    return {linear[rgba[0]] * alpha, linear[rgba[1]] * alpha, linear[rgba[2]] * alpha};
}

inline void addScaled(Linear& sum, const Linear& value, float weight) {
    sum.r += value.r * weight;
    sum.g += value.g * weight;
    sum.b += value.b * weight;
}

}  // namespace

void LinearScaler::scale(const RgbaImage& picture, Fit fit, LinearFrame& frame) {
    const std::array<float, 256>& linear = linearTable();
    if (picture.width == LinearFrame::Width && picture.height == LinearFrame::Height) {
        for (int y = 0; y < LinearFrame::Height; ++y) {
            const std::uint8_t* pixel = picture.row(y);
            for (int x = 0; x < LinearFrame::Width; ++x) frame.at(x, y) = decoded(pixel + 4 * x, linear);
        }
        return;
    }
    prepare(picture.width, picture.height, fit);
    std::fill(frame.pixels.begin(), frame.pixels.end(), Linear{});
    // Row by row: a source row is spread across the target columns, then
    // added into the target rows it overlaps. Uncovered area stays black.
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t firstShare = down_.first[static_cast<std::size_t>(y)];
        const std::size_t endShare = down_.first[static_cast<std::size_t>(y) + 1];
        if (firstShare == endShare) continue;  // cropped away
        const std::uint8_t* pixel = picture.row(y);
        for (int x = 0; x < picture.width; ++x)
            sourceRow_[static_cast<std::size_t>(x)] = decoded(pixel + 4 * x, linear);
        std::fill(targetRow_.begin(), targetRow_.end(), Linear{});
        for (int x = 0; x < picture.width; ++x) {
            const auto i = static_cast<std::size_t>(x);
            for (std::size_t s = across_.first[i]; s < across_.first[i + 1]; ++s)
                addScaled(targetRow_[static_cast<std::size_t>(across_.shares[s].target)], sourceRow_[i],
                          across_.shares[s].weight);
        }
        for (std::size_t s = firstShare; s < endShare; ++s)
            for (int x = 0; x < LinearFrame::Width; ++x)
                addScaled(frame.at(x, down_.shares[s].target), targetRow_[static_cast<std::size_t>(x)],
                          down_.shares[s].weight);
    }
}

// Source pixel i covers [offset + i x scale, offset + (i + 1) x scale) of the
// target axis; its share in a target pixel is the length of the overlap.
void LinearScaler::buildAxis(int sourceSize, int targetSize, double scale, double offset, Axis& axis) {
    axis.first.assign(1, 0);
    axis.shares.clear();
    for (int i = 0; i < sourceSize; ++i) {
        const double start = offset + i * scale;
        const double end = offset + (i + 1) * scale;
        const int firstTarget = std::max(0, static_cast<int>(std::floor(start)));
        const int lastTarget = std::min(targetSize, static_cast<int>(std::ceil(end)));
        for (int t = firstTarget; t < lastTarget; ++t) {
            const double weight = std::min(end, t + 1.0) - std::max(start, static_cast<double>(t));
            if (weight > 0) axis.shares.push_back({t, static_cast<float>(weight)});
        }
        axis.first.push_back(axis.shares.size());
    }
}

void LinearScaler::prepare(int width, int height, Fit fit) {
    if (width == width_ && height == height_ && fit == fit_) return;
    double scaleX = static_cast<double>(LinearFrame::Width) / width;
    double scaleY = static_cast<double>(LinearFrame::Height) / height;
    switch (fit) {
    case Fit::Contain:
        scaleX = scaleY = std::min(scaleX, scaleY);
        break;
    case Fit::Cover:
        scaleX = scaleY = std::max(scaleX, scaleY);
        break;
    case Fit::Stretch:
        break;
    }
    buildAxis(width, LinearFrame::Width, scaleX, (LinearFrame::Width - width * scaleX) / 2, across_);
    buildAxis(height, LinearFrame::Height, scaleY, (LinearFrame::Height - height * scaleY) / 2, down_);
    sourceRow_.resize(static_cast<std::size_t>(width));
    targetRow_.resize(LinearFrame::Width);
    width_ = width;
    height_ = height;
    fit_ = fit;
}

}  // namespace blokaro
