/*
 * Scales pictures to the fixed frame by summing weighted source pixels: spread adds one source row
 * into target columns, fold adds that row into target rows. start must come before addRow, since
 * it sets the weights and clears the sums. Float sums depend on the order of their terms, so the
 * row-wise, bottom-up and partial routes are arranged to add in the same order. A picture already
 * of frame size skips the weights and is decoded in place.
 */
#include "colour/linear_frame.h"

#include <algorithm>

namespace blokaro {

namespace {

// Alpha is applied after decoding, so blending over black happens in linear light: white at alpha
// 128 gives about 0.502, and a fully transparent pixel gives black.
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

// Shares start and addRow with the streamed route, so it also overwrites frame_ and makes the next
// scaleChanged scale its canvas whole.
void LinearScaler::scale(const RgbaImage& picture, Fit fit, LinearFrame& frame) {
    start(picture.width, picture.height, fit, RowOrder::TopDown);
    for (int y = 0; y < picture.height; ++y) addRow(picture.row(y));
    frame = frame_;
}

void LinearScaler::prepare(int width, int height, Fit fit) {
    // The sizes start at -1, so the first call always builds the axes.
    if (width == width_ && height == height_ && fit == fit_) return;
    width_ = width;
    height_ = height;
    fit_ = fit;
    // The axes keep the weights of an earlier size here, so code that reads them must test
    // fullSize() first.
    if (fullSize()) return;  // each pixel its own target: no weights
    buildAreaAxes(width, height, fit, across_.area, down_.area);
    for (Axis* axis : {&across_, &down_}) {
        axis->weights.resize(axis->area.shares.size());
        for (std::size_t s = 0; s < axis->weights.size(); ++s)
            axis->weights[s] = static_cast<float>(axis->area.shares[s].weight);
    }
    row_.assign(LinearFrame::Width, Linear{});
}

void LinearScaler::start(int width, int height, Fit fit, RowOrder order) {
    prepare(width, height, fit);
    // Rows are added into the frame, so sums left from the last picture would show through.
    std::fill(frame_.pixels.begin(), frame_.pixels.end(), Linear{});
    order_ = order;
    next_ = 0;
    bottomUp_.clear(LinearFrame::Height);
    canvasScaled_ = false;
}

// One source row spread over the target columns of across, from the
// sources that reach them, each source pixel into the columns it overlaps,
// left to right.
void LinearScaler::spread(const std::uint8_t* rgba, const Span& across, Linear* row) const {
    const std::array<float, 256>& linear = linearTable();
    // The shares of source pixel i are those from first[i] up to, but not including, first[i + 1].
    const std::vector<std::size_t>& first = across_.area.first;
    std::fill(row + across.begin, row + across.end, Linear{});
    for (int x = across.sourceBegin; x < across.sourceEnd; ++x) {
        const auto i = static_cast<std::size_t>(x);
        if (first[i] == first[i + 1]) continue;  // cropped away
        const Linear value = decoded(rgba + 4 * i, linear);
        for (std::size_t s = first[i]; s < first[i + 1]; ++s) {
            const int target = across_.area.shares[s].target;
            // A source pixel at the edge of the span can also reach a column outside it. With 384
            // columns scaled to 256, source 1 overlaps targets 0 and 1; if the span begins at 1,
            // its share for 0 is skipped.
            if (target >= across.begin && target < across.end) addScaled(row[target], value, across_.weights[s]);
        }
    }
}

// Adds a spread source row into the target rows of down it overlaps.
void LinearScaler::fold(int y, const Linear* row, const Span& down, const Span& across) {
    const std::size_t end = down_.area.first[static_cast<std::size_t>(y) + 1];
    for (std::size_t s = down_.area.first[static_cast<std::size_t>(y)]; s < end; ++s) {
        const int target = down_.area.shares[s].target;
        // Rows outside the span were not cleared by rescale, so adding to them would count this
        // source row twice.
        if (target < down.begin || target >= down.end) continue;
        for (int x = across.begin; x < across.end; ++x) addScaled(frame_.at(x, target), row[x], down_.weights[s]);
    }
}

void LinearScaler::addRow(const std::uint8_t* rgba) {
    // Surplus rows are ignored.
    if (next_ >= height_) return;
    // Bottom-up, the first row to arrive is the picture's last: of 192 rows it is y = 191.
    const int y = order_ == RowOrder::TopDown ? next_ : height_ - 1 - next_;
    ++next_;
    if (fullSize()) {
        const std::array<float, 256>& linear = linearTable();
        for (int x = 0; x < LinearFrame::Width; ++x) frame_.at(x, y) = decoded(rgba + 4 * x, linear);
        return;
    }
    if (down_.area.first[static_cast<std::size_t>(y)] == down_.area.first[static_cast<std::size_t>(y) + 1])
        return;  // cropped away
    const Span across{0, LinearFrame::Width, 0, width_};
    if (order_ == RowOrder::TopDown) {
        spread(rgba, across, row_.data());
        fold(y, row_.data(), {0, LinearFrame::Height, 0, height_}, across);
        return;
    }
    // A bottom-up row is not folded at once, as that would add the rows in reverse and could
    // change the last bits. It is spread into a kept row, and the callback adds the shares that
    // arrived hands out.
    spread(rgba, across, bottomUp_.take(y, LinearFrame::Width).data());
    bottomUp_.arrived(y, down_.area, [this](int target, const std::vector<Linear>& row, std::size_t share) {
        for (int x = 0; x < LinearFrame::Width; ++x)
            addScaled(frame_.at(x, target), row[static_cast<std::size_t>(x)], down_.weights[share]);
    });
}

// The target pixels that rect reaches, scaled again from all the source
// pixels that reach them, in the order a whole scale adds them.
void LinearScaler::rescale(const RgbaImage& canvas, const PixelRect& rect) {
    // Clipped to the picture; a rectangle wholly outside it changes nothing.
    const int left = std::max(rect.left, 0), right = std::min(rect.right, width_);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, height_);
    if (left >= right || top >= bottom) return;
    if (fullSize()) {
        const std::array<float, 256>& linear = linearTable();
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) frame_.at(x, y) = decoded(canvas.row(y) + 4 * x, linear);
        return;
    }
    const Span down = spanOf(down_.area, top, bottom);
    const Span across = spanOf(across_.area, left, right);
    // The change lies wholly in a cropped part.
    if (down.begin >= down.end || across.begin >= across.end) return;
    // Cleared and summed afresh, because subtracting the old values would not restore the same
    // float bits. The end pointer is taken as the last pixel plus one, so at() is never asked for
    // a column past the row.
    for (int y = down.begin; y < down.end; ++y)
        std::fill(&frame_.at(across.begin, y), &frame_.at(across.end - 1, y) + 1, Linear{});
    for (int y = down.sourceBegin; y < down.sourceEnd; ++y) {
        spread(canvas.row(y), across, row_.data());
        fold(y, row_.data(), down, across);
    }
}

void LinearScaler::scaleChanged(const RgbaImage& canvas, std::span<const PixelRect> changed, Fit fit) {
    if (!canvasScaled_ || canvas.width != width_ || canvas.height != height_ || fit != fit_) {
        start(canvas.width, canvas.height, fit, RowOrder::TopDown);
        for (int y = 0; y < canvas.height; ++y) addRow(canvas.row(y));
        // Set after start, which clears it.
        canvasScaled_ = true;
        return;
    }
    // Overlapping rectangles do no harm: each recomputes its targets from the canvas and does not
    // add to the earlier result.
    for (const PixelRect& rect : changed) rescale(canvas, rect);
}

}  // namespace blokaro
