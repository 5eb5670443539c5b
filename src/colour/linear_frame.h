#pragma once
// A decoded frame as the 256 x 192 pixels of a screen in linear light: sRGB
// decoded, alpha over black, any other size scaled by area averaging as the
// fit says (the weights of levels/area_scaling, as the chunk import's
// brightness). A picture is scaled row by row as it arrives, in either row
// order, with the same result to the last bit as scaling it whole; an
// animation's canvas is scaled again only where a frame changed it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "colour/colour_space.h"
#include "image/picture_sink.h"
#include "image/rgba_image.h"
#include "levels/area_scaling.h"
#include "levels/bottom_up_rows.h"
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
// so an animation allocates nothing per frame. What it holds does not grow
// with the picture: the frame, a source row, and for a bottom-up picture the
// scaled rows of the target rows not complete yet.
class LinearScaler {
public:
    // A whole picture.
    void scale(const RgbaImage& picture, Fit fit, LinearFrame& frame);

    // A picture row by row: start, then every row in the order given, then
    // frame() holds it.
    void start(int width, int height, Fit fit, RowOrder order);
    void addRow(const std::uint8_t* rgba);
    const LinearFrame& frame() const { return frame_; }

    // An animation's canvas of which only the pixels in changed differ from
    // the canvas scaled last (a canvas of another size, or the first, is
    // scaled whole); frame() then holds it.
    void scaleChanged(const RgbaImage& canvas, std::span<const PixelRect> changed, Fit fit);

private:
    using Span = AreaSpan;
    struct Axis {
        AreaAxis area;
        std::vector<float> weights;  // of area.shares, as the sums take them
    };
    void prepare(int width, int height, Fit fit);
    bool fullSize() const { return width_ == LinearFrame::Width && height_ == LinearFrame::Height; }
    void spread(const std::uint8_t* rgba, const Span& across, Linear* row) const;
    void fold(int y, const Linear* row, const Span& down, const Span& across);
    void rescale(const RgbaImage& canvas, const PixelRect& rect);

    int width_ = -1, height_ = -1;
    Fit fit_ = Fit::Contain;
    Axis across_, down_;
    LinearFrame frame_;
    std::vector<Linear> row_;  // one source row spread across the target columns

    // Rows in arrival; a bottom-up picture keeps its spread rows until their target rows are complete.
    RowOrder order_ = RowOrder::TopDown;
    int next_ = 0;
    BottomUpRows<Linear> bottomUp_;
    bool canvasScaled_ = false;
};

}  // namespace blokaro
