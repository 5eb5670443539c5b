#pragma once
// The brightness of each of the 64 x 48 chunk cells in a decoded picture.
// A 256 x 192 picture gives each cell the mean Y of its 4 x 4 pixels and a
// 64 x 48 picture each cell the Y of one pixel; any other size is first
// scaled to 256 x 192 by area averaging in linear light, as the fit says.
// A picture is measured row by row as it arrives, in either row order, with
// the same result to the last bit as measuring it whole; an animation's
// canvas is measured again only where a frame changed it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/picture_sink.h"
#include "image/rgba_image.h"
#include "levels/area_scaling.h"
#include "levels/bottom_up_rows.h"
#include "model/chunk.h"

namespace blokaro {

// The chunk picture's cells: two a byte.
inline constexpr int CellColumns = 2 * ChunkByteColumns;
inline constexpr int CellRows = ChunkRows;

// Cell (x, y) at y x 64 + x; 0 is black, 1 full white.
using CellBrightness = std::array<double, static_cast<std::size_t>(CellColumns) * CellRows>;

// Keeps its scratch space and the scaling weights of the last picture size
// between frames, so a long animation allocates nothing per frame.
class BrightnessMeter {
public:
    // A whole picture.
    void measure(const RgbaImage& picture, Fit fit, CellBrightness& cells);

    // A picture row by row: start, then every row in the order given, then finish.
    void start(int width, int height, Fit fit, RowOrder order);
    void addRow(const std::uint8_t* rgba);
    void finish(CellBrightness& cells);

    // An animation's canvas of which only the pixels in changed differ from
    // the canvas measured last (a canvas of another size is measured whole).
    void measureChanged(const RgbaImage& canvas, std::span<const PixelRect> changed, Fit fit, CellBrightness& cells);

private:
    // A 256 x 192 picture is summed per cell, a 64 x 48 one taken a pixel a
    // cell, any other scaled to 256 x 192 first.
    enum class Layout { FullSize, OnePerCell, Scaled };
    using Share = AreaShare;
    using Axis = AreaAxis;
    using Span = AreaSpan;
    static void buildBlocks(int sourceSize, int perTarget, Axis& axis);
    void prepare(int width, int height, Fit fit);
    void rowSums(const std::uint8_t* rgba, const Span& across, double* sums) const;
    void fold(int y, const double* sums, const Span& down, const Span& across);
    void recompute(const RgbaImage& canvas, const PixelRect& rect);
    void updateCells(const Span& down, const Span& across);

    int width_ = -1, height_ = -1;
    Fit fit_ = Fit::Contain;
    Layout layout_ = Layout::Scaled;
    int columns_ = 0, rows_ = 0;  // of the sums: 256 x 192, or 64 x 48 for the two sizes of cells
    Axis across_, down_;
    std::vector<double> sums_;  // rows_ x columns_
    std::vector<double> row_;   // the sums of one source row
    CellBrightness cells_{};

    // Rows in arrival; a bottom-up picture keeps its rows' sums until their target rows are complete.
    RowOrder order_ = RowOrder::TopDown;
    int next_ = 0;
    BottomUpRows<double> bottomUp_;
    bool canvasMeasured_ = false;
};

}  // namespace blokaro
