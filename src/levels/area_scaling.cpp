/*
 * Works out, one axis at a time, how much of each source column or row falls in each target one.
 * The fit becomes a scale and a centring offset, the overlaps are listed source by source, and
 * indexTargets then inverts that list. spanOf reads both directions, so the axis must be indexed
 * first.
 */
#include "levels/area_scaling.h"

#include <algorithm>
#include <cmath>

namespace blokaro {

namespace {

// Source pixel i covers [offset + i x scale, offset + (i + 1) x scale) of the
// target axis; its share in each target pixel is the length of the overlap.
void buildAxis(int sourceSize, int targetSize, double scale, double offset, AreaAxis& axis) {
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
        // Pushed even for a source with no shares, so first[i + 1] exists for every source and a
        // cropped one has an empty range.
        axis.first.push_back(axis.shares.size());
    }
    indexTargets(targetSize, axis);
}

}  // namespace

void buildAreaAxes(int width, int height, Fit fit, AreaAxis& across, AreaAxis& down) {
    double scaleX = static_cast<double>(ScaledWidth) / width;
    double scaleY = static_cast<double>(ScaledHeight) / height;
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
    // A 512 x 192 picture under Cover has scale 1 and offset -128 across, cropping 128 columns a
    // side; under Contain, scale 0.5 leaves 48 empty rows above and below.
    buildAxis(width, ScaledWidth, scaleX, (ScaledWidth - width * scaleX) / 2, across);
    buildAxis(height, ScaledHeight, scaleY, (ScaledHeight - height * scaleY) / 2, down);
}

void indexTargets(int targetSize, AreaAxis& axis) {
    axis.sourceBegin.assign(static_cast<std::size_t>(targetSize), 0);
    axis.sourceEnd.assign(static_cast<std::size_t>(targetSize), 0);
    for (std::size_t i = 0; i + 1 < axis.first.size(); ++i)
        for (std::size_t s = axis.first[i]; s < axis.first[i + 1]; ++s) {
            const auto t = static_cast<std::size_t>(axis.shares[s].target);
            // A stored end is at least 1, so 0 means no source has reached this target yet.
            if (axis.sourceEnd[t] == 0) axis.sourceBegin[t] = static_cast<int>(i);
            axis.sourceEnd[t] = static_cast<int>(i) + 1;
        }
}

AreaSpan spanOf(const AreaAxis& axis, int sourceBegin, int sourceEnd) {
    auto i = static_cast<std::size_t>(sourceBegin);
    auto j = static_cast<std::size_t>(sourceEnd);
    while (i < j && axis.first[i] == axis.first[i + 1]) ++i;
    while (j > i && axis.first[j - 1] == axis.first[j]) --j;
    if (i == j) return {};
    AreaSpan span;
    span.begin = axis.shares[axis.first[i]].target;
    span.end = axis.shares[axis.first[j] - 1].target + 1;
    // Widened beyond the sources asked for: at scale 0.5, source 1 shares target 0 with source 0,
    // so both are needed.
    span.sourceBegin = axis.sourceBegin[static_cast<std::size_t>(span.begin)];
    span.sourceEnd = axis.sourceEnd[static_cast<std::size_t>(span.end - 1)];
    return span;
}

}  // namespace blokaro
