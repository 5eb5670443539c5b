#include "levels/cell_brightness.h"

#include <algorithm>
#include <cstring>

#include "levels/tone.h"

namespace blokaro {

namespace {

// The alpha bytes of two pixels read as one 64-bit word.
constexpr std::uint64_t AlphaBytes = 0xFF000000FF000000;

// Y of an opaque pixel read as a little-endian word: red in the low byte.
// Alpha 255 scales by exactly 1, so this is luminanceOf to the last bit.
inline double opaqueLuminance(std::uint64_t pixel, const ToneTables& t) {
    return t.red[pixel & 0xFF] + t.green[pixel >> 8 & 0xFF] + t.blue[pixel >> 16 & 0xFF];
}

// Whether every pixel of [begin, end) is opaque: the alpha bytes of all its
// words together, eight pixels a step.
bool opaque(const std::uint8_t* begin, const std::uint8_t* end) {
    std::uint64_t alpha[4] = {AlphaBytes, AlphaBytes, AlphaBytes, AlphaBytes};
    for (; end - begin >= 32; begin += 32)
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, begin + 8 * k, 8);
            alpha[k] &= word;
        }
    for (; begin < end; begin += 8) {
        std::uint64_t word;
        std::memcpy(&word, begin, 8);
        alpha[0] &= word;
    }
    return (alpha[0] & alpha[1] & alpha[2] & alpha[3]) == AlphaBytes;
}

// The four pixels of each cell of one row of a full-size picture, left to
// right; two pixels a load when the row is opaque.
// Added to what sums holds when add, else in its place: a top-down picture
// adds each row straight into its cells.
template <bool Add>
void cellRowSums(const std::uint8_t* pixel, int begin, int end, const ToneTables& t, double* sums) {
    if (opaque(pixel + 16 * begin, pixel + 16 * end)) {
        for (int k = begin; k < end; ++k) {
            std::uint64_t left, right;
            std::memcpy(&left, pixel + 16 * k, 8);
            std::memcpy(&right, pixel + 16 * k + 8, 8);
            const double sum = opaqueLuminance(left, t) + opaqueLuminance(left >> 32, t) + opaqueLuminance(right, t) +
                               opaqueLuminance(right >> 32, t);
            sums[k] = Add ? sums[k] + sum : sum;
        }
        return;
    }
    for (int k = begin; k < end; ++k) {
        const std::uint8_t* p = pixel + 16 * k;
        const double sum = luminanceOf(p, t) + luminanceOf(p + 4, t) + luminanceOf(p + 8, t) + luminanceOf(p + 12, t);
        sums[k] = Add ? sums[k] + sum : sum;
    }
}

}  // namespace

void BrightnessMeter::measure(const RgbaImage& picture, Fit fit, CellBrightness& cells) {
    start(picture.width, picture.height, fit, RowOrder::TopDown);
    for (int y = 0; y < picture.height; ++y) addRow(picture.row(y));
    finish(cells);
}

// perTarget source pixels to each target one, each whole.
void BrightnessMeter::buildBlocks(int sourceSize, int perTarget, Axis& axis) {
    axis.first.assign(1, 0);
    axis.shares.clear();
    for (int i = 0; i < sourceSize; ++i) {
        axis.shares.push_back({i / perTarget, 1.0});
        axis.first.push_back(axis.shares.size());
    }
    indexTargets(sourceSize / perTarget, axis);
}

void BrightnessMeter::prepare(int width, int height, Fit fit) {
    if (width == width_ && height == height_ && fit == fit_) return;
    if (width == ScaledWidth && height == ScaledHeight) {
        layout_ = Layout::FullSize;
        columns_ = CellColumns;
        rows_ = CellRows;
        buildBlocks(width, 4, across_);
        buildBlocks(height, 4, down_);
    } else if (width == CellColumns && height == CellRows) {
        layout_ = Layout::OnePerCell;
        columns_ = CellColumns;
        rows_ = CellRows;
        buildBlocks(width, 1, across_);
        buildBlocks(height, 1, down_);
    } else {
        layout_ = Layout::Scaled;
        columns_ = ScaledWidth;
        rows_ = ScaledHeight;
        buildAreaAxes(width, height, fit, across_, down_);
    }
    sums_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0.0);
    row_.assign(static_cast<std::size_t>(columns_), 0.0);
    width_ = width;
    height_ = height;
    fit_ = fit;
}

// The sums of one source row in the targets of across, from the sources
// that reach them: each source pixel spread over the target columns it
// overlaps, left to right.
void BrightnessMeter::rowSums(const std::uint8_t* rgba, const Span& across, double* sums) const {
    const ToneTables& tables = toneTables();
    switch (layout_) {
    case Layout::FullSize:
        cellRowSums<false>(rgba, across.begin, across.end, tables, sums);
        return;
    case Layout::OnePerCell:
        for (int k = across.begin; k < across.end; ++k) sums[k] = luminanceOf(rgba + 4 * k, tables);
        return;
    case Layout::Scaled:
        break;
    }
    std::fill(sums + across.begin, sums + across.end, 0.0);
    if (across.begin == 0 && across.end == columns_) {
        for (int x = across.sourceBegin; x < across.sourceEnd; ++x) {
            const double value = luminanceOf(rgba + 4 * static_cast<std::size_t>(x), tables);
            const std::size_t end = across_.first[static_cast<std::size_t>(x) + 1];
            for (std::size_t s = across_.first[static_cast<std::size_t>(x)]; s < end; ++s)
                sums[across_.shares[s].target] += value * across_.shares[s].weight;
        }
        return;
    }
    for (int x = across.sourceBegin; x < across.sourceEnd; ++x) {
        const double value = luminanceOf(rgba + 4 * static_cast<std::size_t>(x), tables);
        const std::size_t end = across_.first[static_cast<std::size_t>(x) + 1];
        for (std::size_t s = across_.first[static_cast<std::size_t>(x)]; s < end; ++s) {
            const Share& share = across_.shares[s];
            if (share.target >= across.begin && share.target < across.end) sums[share.target] += value * share.weight;
        }
    }
}

namespace {

// out += in x weight over [begin, end); the two never overlap.
void addScaled(double* __restrict out, const double* __restrict in, double weight, int begin, int end) {
    for (int k = begin; k < end; ++k) out[k] += in[k] * weight;
}

}  // namespace

// Adds a source row's sums into the target rows of down it overlaps.
void BrightnessMeter::fold(int y, const double* sums, const Span& down, const Span& across) {
    const std::size_t end = down_.first[static_cast<std::size_t>(y) + 1];
    for (std::size_t s = down_.first[static_cast<std::size_t>(y)]; s < end; ++s) {
        const Share& share = down_.shares[s];
        if (share.target < down.begin || share.target >= down.end) continue;
        addScaled(&sums_[static_cast<std::size_t>(share.target) * static_cast<std::size_t>(columns_)], sums,
                  share.weight, across.begin, across.end);
    }
}

void BrightnessMeter::start(int width, int height, Fit fit, RowOrder order) {
    prepare(width, height, fit);
    std::fill(sums_.begin(), sums_.end(), 0.0);
    order_ = order;
    next_ = 0;
    bottomUp_.clear(rows_);
    canvasMeasured_ = false;
}

void BrightnessMeter::addRow(const std::uint8_t* rgba) {
    if (next_ >= height_) return;
    const int y = order_ == RowOrder::TopDown ? next_ : height_ - 1 - next_;
    ++next_;
    if (down_.first[static_cast<std::size_t>(y)] == down_.first[static_cast<std::size_t>(y) + 1])
        return;  // cropped away
    const Span across{0, columns_, 0, width_};
    if (order_ == RowOrder::TopDown && layout_ == Layout::FullSize) {
        // One target row of weight 1: the same sum as adding the row's sums afterwards.
        cellRowSums<true>(rgba, 0, columns_, toneTables(),
                          &sums_[static_cast<std::size_t>(y / 4) * static_cast<std::size_t>(columns_)]);
        return;
    }
    if (order_ == RowOrder::TopDown) {
        rowSums(rgba, across, row_.data());
        fold(y, row_.data(), {0, rows_, 0, height_}, across);
        return;
    }
    std::vector<double>& sums = bottomUp_.take(y, static_cast<std::size_t>(columns_));
    rowSums(rgba, across, sums.data());
    bottomUp_.arrived(y, down_, [this](int target, const std::vector<double>& row, std::size_t share) {
        addScaled(&sums_[static_cast<std::size_t>(target) * static_cast<std::size_t>(columns_)], row.data(),
                  down_.shares[share].weight, 0, columns_);
    });
}

// The cells that the target pixels of down x across fall in, from the sums:
// each the sum of its 4 x 4 pixels, row by row, over 16.
void BrightnessMeter::updateCells(const Span& down, const Span& across) {
    if (down.begin >= down.end || across.begin >= across.end) return;
    const auto at = [this](int y, int x) {
        return sums_[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(x)];
    };
    const auto cell = [this](int y, int x) -> double& { return cells_[static_cast<std::size_t>(y * CellColumns + x)]; };
    switch (layout_) {
    case Layout::FullSize:
        for (int y = down.begin; y < down.end; ++y)
            for (int x = across.begin; x < across.end; ++x) cell(y, x) = at(y, x) / 16;
        return;
    case Layout::OnePerCell:
        for (int y = down.begin; y < down.end; ++y)
            for (int x = across.begin; x < across.end; ++x) cell(y, x) = at(y, x);
        return;
    case Layout::Scaled:
        for (int cy = down.begin / 4; cy <= (down.end - 1) / 4; ++cy)
            for (int cx = across.begin / 4; cx <= (across.end - 1) / 4; ++cx) {
                double sum = 0;
                for (int y = 4 * cy; y < 4 * cy + 4; ++y)
                    for (int x = 4 * cx; x < 4 * cx + 4; ++x) sum += at(y, x);
                cell(cy, cx) = sum / 16;
            }
        return;
    }
}

// Uncovered area stays black.
void BrightnessMeter::finish(CellBrightness& cells) {
    updateCells({0, rows_, 0, height_}, {0, columns_, 0, width_});
    cells = cells_;
}

// The target pixels that rect reaches, measured again from all the source
// pixels that reach them, in the order a whole measure adds them.
void BrightnessMeter::recompute(const RgbaImage& canvas, const PixelRect& rect) {
    const int left = std::max(rect.left, 0), right = std::min(rect.right, width_);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, height_);
    if (left >= right || top >= bottom) return;
    const Span down = spanOf(down_, top, bottom);
    const Span across = spanOf(across_, left, right);
    if (down.begin >= down.end || across.begin >= across.end) return;
    for (int y = down.begin; y < down.end; ++y) {
        double* out = &sums_[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_)];
        std::fill(out + across.begin, out + across.end, 0.0);
    }
    for (int y = down.sourceBegin; y < down.sourceEnd; ++y) {
        rowSums(canvas.row(y), across, row_.data());
        fold(y, row_.data(), down, across);
    }
    updateCells(down, across);
}

void BrightnessMeter::measureChanged(const RgbaImage& canvas, std::span<const PixelRect> changed, Fit fit,
                                     CellBrightness& cells) {
    if (!canvasMeasured_ || canvas.width != width_ || canvas.height != height_ || fit != fit_) {
        measure(canvas, fit, cells);
        canvasMeasured_ = true;
        return;
    }
    for (const PixelRect& rect : changed) recompute(canvas, rect);
    cells = cells_;
}

}  // namespace blokaro
