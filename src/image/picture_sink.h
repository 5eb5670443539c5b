#pragma once
// Where a decoder puts a picture as it makes it: a still picture row by row,
// so that nothing needs to hold it whole, and an animation's frames as the
// canvas the decoder composites them on, with the parts that changed.
#include <cstdint>
#include <span>

#include "image/rgba_image.h"
#include "result/result.h"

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
    // of its rows in the order given, then finish. A failure of start or
    // finish (the sink's own) stops the decoding, which returns it.
    virtual Result<void> startPicture(int width, int height, RowOrder order) = 0;
    virtual void takeRow(const std::uint8_t* rgba) = 0;
    virtual Result<void> finishPicture() = 0;

    // One frame of an animation: the whole canvas, of which only the pixels
    // in changed differ from the frame before (the first frame of a decoding
    // names the whole canvas). A failure stops the decoding likewise.
    virtual Result<void> takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) = 0;
};

// Passes everything on to another sink and notes whether that sink failed:
// the decoding returns the sink's failure as it is, and only this tells it
// from the input's own.
class WatchedSink final : public PictureSink {
public:
    explicit WatchedSink(PictureSink& sink) : sink_(sink) {}

    Result<void> startPicture(int width, int height, RowOrder order) override {
        return noted(sink_.startPicture(width, height, order));
    }
    void takeRow(const std::uint8_t* rgba) override { sink_.takeRow(rgba); }
    Result<void> finishPicture() override { return noted(sink_.finishPicture()); }
    Result<void> takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) override {
        return noted(sink_.takeFrame(canvas, changed));
    }

    bool failed() const { return failed_; }

private:
    Result<void> noted(Result<void> result) {
        failed_ = failed_ || !result;
        return result;
    }

    PictureSink& sink_;
    bool failed_ = false;
};

}  // namespace blokaro
