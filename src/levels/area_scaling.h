#pragma once
// Area averaging onto the 256 x 192 target: the share of each source column
// and row in the target columns and rows it overlaps, for a picture's size
// and a fit. The brightness meter scales by these weights; a sink that wants
// the scaled picture in another form (linear-light RGB, say) can scale the
// rows a decoder hands it by the same ones, so both agree on every pixel.
#include <cstddef>
#include <vector>

#include "model/screen.h"

namespace blokaro {

inline constexpr int ScaledWidth = ScreenWidth;
inline constexpr int ScaledHeight = ScreenHeight;

enum class Fit {
    Contain,  // the whole picture, scaled uniformly and centred; the rest black
    Cover,    // scaled uniformly to fill, centred; the overflow cropped
    Stretch,  // each direction scaled on its own
};

// The share of a source pixel (column or row) in a target one: the length of their overlap.
struct AreaShare {
    int target;
    double weight;
};

struct AreaAxis {
    std::vector<std::size_t> first;           // per source index, its shares are [first[i], first[i + 1])
    std::vector<AreaShare> shares;            // in source order, each source's targets left to right
    std::vector<int> sourceBegin, sourceEnd;  // per target index, the sources with a share in it
};

// The axes of a width x height picture onto 256 x 192 (uncovered targets have no sources).
void buildAreaAxes(int width, int height, Fit fit, AreaAxis& across, AreaAxis& down);

// Fills sourceBegin and sourceEnd from the shares.
void indexTargets(int targetSize, AreaAxis& axis);

// Target indices [begin, end) and the sources [sourceBegin, sourceEnd) that reach them.
struct AreaSpan {
    int begin = 0, end = 0;
    int sourceBegin = 0, sourceEnd = 0;
};

// The targets that the sources [sourceBegin, sourceEnd) have a share in, and
// every source that has a share in those: what a change to those sources
// makes to be scaled again. Empty when they are all cropped away.
AreaSpan spanOf(const AreaAxis& axis, int sourceBegin, int sourceEnd);

}  // namespace blokaro
