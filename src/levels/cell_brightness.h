#pragma once
// The brightness of each of the 64 x 48 chunk cells in a decoded picture.
// A 256 x 192 picture gives each cell the mean Y of its 4 x 4 pixels and a
// 64 x 48 picture each cell the Y of one pixel; any other size is first
// scaled to 256 x 192 by area averaging in linear light, as the fit says.
#include <array>
#include <cstddef>
#include <vector>

#include "image/rgba_image.h"

namespace blokaro {

inline constexpr int CellColumns = 64;
inline constexpr int CellRows = 48;

// Cell (x, y) at y x 64 + x; 0 is black, 1 full white.
using CellBrightness = std::array<double, static_cast<std::size_t>(CellColumns) * CellRows>;

enum class Fit {
    Contain,  // the whole picture, scaled uniformly and centred; the rest black
    Cover,    // scaled uniformly to fill, centred; the overflow cropped
    Stretch,  // each direction scaled on its own
};

// Keeps its scratch space and the scaling weights of the last picture size
// between frames, so a long animation allocates nothing per frame.
class BrightnessMeter {
public:
    void measure(const RgbaImage& picture, Fit fit, CellBrightness& cells);

private:
    // The share of a source pixel (row or column) in a target one.
    struct Share {
        int target;
        double weight;
    };
    struct Axis {
        std::vector<std::size_t> first;  // per source index, its shares are [first[i], first[i + 1])
        std::vector<Share> shares;
    };
    static void buildAxis(int sourceSize, int targetSize, double scale, double offset, Axis& axis);
    void prepare(int width, int height, Fit fit);
    void measureScaled(const RgbaImage& picture, CellBrightness& cells);

    int width_ = -1, height_ = -1;
    Fit fit_ = Fit::Contain;
    Axis across_, down_;
    std::vector<double> sourceRow_;
    std::vector<double> targetRow_;
    std::vector<double> target_;  // 256 x 192 scaled luminance
};

}  // namespace blokaro
