#pragma once
// Where a decoder puts a picture as it makes it: a still picture row by row,
// so that nothing needs to hold it whole, and an animation's frames as the
// canvas the decoder composites them on, with the parts that changed.
#include <cstdint>
#include <span>

#include "image/rgba_image.h"

namespace blokaro {

// The order a still picture's rows come in: BMP files often store the bottom row first.
enum class RowOrder { TopDown, BottomUp };

// Pixels [left, right) x [top, bottom) of a picture.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
};

class PictureSink {
public:
    virtual ~PictureSink() = default;

    // A still picture of width x height 8-bit RGBA pixels: start, then each
    // of its rows in the order given, then finish. False from start or
    // finish stops the decoding (the sink's own failure).
    [[nodiscard]] virtual bool startPicture(int width, int height, RowOrder order) = 0;
    virtual void takeRow(const std::uint8_t* rgba) = 0;
    [[nodiscard]] virtual bool finishPicture() = 0;

    // One frame of an animation: the whole canvas, of which only the pixels
    // in changed differ from the frame before (the first frame of a decoding
    // names the whole canvas). False stops the decoding.
    [[nodiscard]] virtual bool takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) = 0;
};

}  // namespace blokaro
