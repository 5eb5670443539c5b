#pragma once
// A linear-light 256 x 192 frame to a colour screen: per 8 x 8 cell the
// brightness, the two colours and the 64 pixels with the least error in
// CIELAB, as the dither method says; FLASH is never set.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "colour/cell_search.h"
#include "colour/linear_frame.h"
#include "colour/screen_dithers.h"
#include "image/picture_sink.h"
#include "image/rgba_image.h"
#include "levels/cell_brightness.h"
#include "model/screen.h"

namespace blokaro {

// Which of the two colours is ink, and the attribute of a one-colour cell,
// are free. A two-colour cell takes the higher colour number as ink (the
// brighter colour, as "Optimize" orients cells), so cells of the same two
// colours always share their attribute. A one-colour cell (or a pair that
// used one colour only) takes the attribute of its left neighbour, else of
// the one above, when that attribute can show it, clearing or filling its
// pixels to match; else ink and paper are both its colour, pixels clear.
// A method whose cells stand alone (Ordered) never looks at the neighbours,
// so that an unchanged block gives unchanged bytes.
//
// The search is a function of a cell's source pixels (and, where the method
// carries error, the error carried into them) alone: a cell whose inputs are the same bits as in
// the frame converted last takes that frame's choice without a search, so an
// animation costs little where it does not change the picture.
class ScreenConverter {
public:
    explicit ScreenConverter(ScreenDither dither) : method_(&screenDitherMethod(dither)) {}
    // The same frame always gives the same bytes.
    void convert(const LinearFrame& source, ScreenImage& screen);

private:
    using CellPixels = std::array<Linear, CellPixelCount>;
    // What a cell's search took and gave in the frame converted last.
    struct Remembered {
        CellPixels linear;
        CellPixels carried;  // where the method carries error
        CellChoice choice;
        Spill spill;
    };
    CellChoice choose(Remembered& last, const CellPixels& carried, Spill& spill);
    void place(const CellChoice& choice, int column, int row, ScreenImage& screen) const;

    const ScreenDitherMethod* method_;
    CellSource cell_{};
    // Diffusion error, 256 + 2 columns (one spare each side) by 192 + 1 rows.
    std::vector<Linear> carried_;
    std::vector<Remembered> remembered_;  // per cell, row by row; empty before the first frame
};

struct ScreenOptions {
    ScreenDither dither = ScreenDither::Diffuse;
    bool invert = false;  // 1 - each linear channel, as the chunk import inverts brightness
    Fit fit = Fit::Contain;
};

// A decoded frame to a screen, keeping the linear-light source it converted
// so that the result can be measured against it.
class PictureToScreen {
public:
    explicit PictureToScreen(const ScreenOptions& options) : options_(options), converter_(options.dither) {}
    // A whole frame.
    void convert(const RgbaImage& frame, ScreenImage& screen);
    // A picture as its rows arrive (start, every row, finish), or an
    // animation's canvas scaled again only where it changed: the same bytes
    // as convert gives for the whole frame.
    void start(int width, int height, RowOrder order);
    void addRow(const std::uint8_t* rgba) { scaler_.addRow(rgba); }
    void finish(ScreenImage& screen);
    void convertChanged(const RgbaImage& canvas, std::span<const PixelRect> changed, ScreenImage& screen);

    const LinearFrame& source() const { return source_; }
    // Whether the frame converted last had the source of the one before to
    // the bit (and so its screen).
    bool repeated() const { return repeated_; }

private:
    void convertScaled(ScreenImage& screen);

    ScreenOptions options_;
    LinearScaler scaler_;
    ScreenConverter converter_;
    LinearFrame source_, next_;
    // A frame whose source has the bits of the one before is that screen again.
    bool converted_ = false, repeated_ = false;
    ScreenImage last_{};
};

// A decoder's sink that makes every picture or frame into a colour screen
// as its rows arrive and hands it to the consumer (the converter's source()
// is that screen's), whose failure stops the decoding.
class ScreenSink final : public PictureSink {
public:
    using ScreenConsumer = std::function<Result<void>(const ScreenImage& screen)>;
    ScreenSink(PictureToScreen& converter, ScreenConsumer consumer)
        : converter_(converter), consumer_(std::move(consumer)) {}

    Result<void> startPicture(int width, int height, RowOrder order) override;
    void takeRow(const std::uint8_t* rgba) override { converter_.addRow(rgba); }
    Result<void> finishPicture() override;
    Result<void> takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) override;

private:
    PictureToScreen& converter_;
    ScreenConsumer consumer_;
    ScreenImage screen_{};
};

}  // namespace blokaro
