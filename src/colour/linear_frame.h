#pragma once
// A decoded frame as the 256 x 192 pixels of a screen in linear light: sRGB
// decoded, alpha over black, any other size scaled by area averaging as the
// fit says (the geometry of the chunk import's brightness).
#include <cstddef>
#include <vector>

#include "colour/colour_space.h"
#include "image/rgba_image.h"
#include "levels/cell_brightness.h"
#include "model/screen.h"

namespace blokaro {

struct LinearFrame {
    static constexpr int Width = ScreenWidth;
    static constexpr int Height = ScreenHeight;
    std::vector<Linear> pixels = std::vector<Linear>(static_cast<std::size_t>(Width) * Height);

    const Linear& at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)];
    }
    Linear& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)]; }
};

// Keeps the scaling weights of the last picture size and its scratch rows,
// so an animation allocates nothing per frame.
class LinearScaler {
public:
    void scale(const RgbaImage& picture, Fit fit, LinearFrame& frame);

private:
    struct Share {
        int target;
        float weight;
    };
    struct Axis {
        std::vector<std::size_t> first;  // source index i has the shares [first[i], first[i + 1])
        std::vector<Share> shares;
    };
    static void buildAxis(int sourceSize, int targetSize, double scale, double offset, Axis& axis);
    void prepare(int width, int height, Fit fit);

    int width_ = -1, height_ = -1;
    Fit fit_ = Fit::Contain;
    Axis across_, down_;
    std::vector<Linear> sourceRow_, targetRow_;
};

}  // namespace blokaro
