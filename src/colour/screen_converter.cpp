/*
 * Turns pictures into colour screens cell by cell, doing again only what changed. A picture
 * reaches PictureToScreen whole, by rows or as a partly changed canvas; each way ends in
 * convertScaled, which inverts if asked and gives the last screen again when the linear pixels are
 * the same bits. Otherwise ScreenConverter visits the cells left to right, top to bottom: it
 * gathers a cell's pixels and carried error, searches or recalls its choice, passes the spill on
 * and writes the bytes. That order matters, because carried error and borrowed attributes both
 * come from cells already done.
 */
#include "colour/screen_converter.h"

#include <algorithm>
#include <cstring>

namespace blokaro {

namespace {

constexpr int CarriedWidth = LinearFrame::Width + 2;
constexpr int CellColumnsOnScreen = LinearFrame::Width / CellSide;
constexpr int CellRowsOnScreen = LinearFrame::Height / CellSide;

// x may run from -1 to 256, the spare columns included: (-1, 0) is entry 0, (256, 0) entry 257 and
// (-1, 1) entry 258.
inline std::size_t carriedIndex(int x, int y) {
    return static_cast<std::size_t>(y) * CarriedWidth + static_cast<std::size_t>(x + 1);
}

inline void add(Linear& to, const Linear& value) {
    to.r += value.r;
    to.g += value.g;
    to.b += value.b;
}

// Preview index to colour number.
constexpr int colourNumber(int index) { return index > 7 ? index - 7 : index; }

// Ink 6 on paper 1, bright, gives 0x40 | 0x08 | 0x06 = 0x4E. Both numbers must be 0 to 7, or they
// run into the other fields' bits.
constexpr std::uint8_t attribute(int ink, int paper, bool bright) {
    return static_cast<std::uint8_t>((bright ? 0x40 : 0) | paper << 3 | ink);
}

// Whether attribute a shows a one-colour cell of colour number c at the
// brightness given: c must be its paper (pixels clear) or its ink (pixels
// set). Black looks the same at both brightnesses.
bool shows(std::uint8_t a, int c, bool bright) {
    if (brightOf(a) != bright && c != 0) return false;
    return paperOf(a) == c || inkOf(a) == c;
}

}  // namespace

void ScreenConverter::place(const CellChoice& choice, int column, int row, ScreenImage& screen) const {
    const Candidate& c = candidates()[static_cast<std::size_t>(choice.candidate)];
    CellBits rows = choice.rows;
    const bool noneSet = std::all_of(rows.begin(), rows.end(), [](std::uint8_t r) { return r == 0; });
    const bool allSet = std::all_of(rows.begin(), rows.end(), [](std::uint8_t r) { return r == 0xFF; });
    std::uint8_t a = 0;
    if (c.zero != c.one && !noneSet && !allSet) {
        // Colour numbers rise with brightness: zero is the darker colour.
        a = attribute(colourNumber(c.one), colourNumber(c.zero), c.bright);
    } else {
        // A candidate whose two colours are equal may come with mixed bits; zero then names the
        // same colour as one.
        const int colour = colourNumber(allSet ? c.one : c.zero);
        a = attribute(colour, colour, c.bright);
        if (!method_->cellsAlone) {
            if (column > 0 && shows(screen[attributeOffset(row, column - 1)], colour, c.bright))
                a = screen[attributeOffset(row, column - 1)];
            else if (row > 0 && shows(screen[attributeOffset(row - 1, column)], colour, c.bright))
                a = screen[attributeOffset(row - 1, column)];
        }
        // Paper is tested first, so an attribute with both colours equal gives clear pixels. For
        // colour 2, a borrowed paper 2 with ink 6 clears the cell, while paper 1 with ink 2 fills
        // it.
        rows.fill(paperOf(a) == colour ? 0x00 : 0xFF);
    }
    screen[attributeOffset(row, column)] = a;
    for (int y = 0; y < CellSide; ++y)
        screen[lineOffset(row * CellSide + y) + static_cast<std::size_t>(column)] = rows[static_cast<std::size_t>(y)];
}

namespace {

// Compares bits, not values: 0.0 and -0.0 count as different, which costs at most a needless
// search.
bool sameBits(const std::array<Linear, CellPixelCount>& a, const std::array<Linear, CellPixelCount>& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

}  // namespace

// The cell's pixels are in cell_.linear; last holds its inputs and choice
// from the frame before, and takes this frame's.
CellChoice ScreenConverter::choose(Remembered& last, const CellPixels& carried, Spill& spill) {
    const bool carries = method_->carriesError;
    if (sameBits(last.linear, cell_.linear) && (!carries || sameBits(last.carried, carried))) {
        spill = last.spill;
        return last.choice;
    }
    last.choice = method_->search(cell_, carried, spill);
    if (carries) {
        last.spill = spill;
        last.carried = carried;
    }
    last.linear = cell_.linear;
    return last.choice;
}

void ScreenConverter::convert(const LinearFrame& source, ScreenImage& screen) {
    // Error left from the frame before must not leak into this one.
    if (method_->carriesError)
        carried_.assign(static_cast<std::size_t>(CarriedWidth) * (LinearFrame::Height + 1), Linear{});
    if (remembered_.empty()) {
        // Inputs no frame can have (NaN bits), so that every cell is searched.
        Remembered never;
        std::memset(static_cast<void*>(&never), 0xFF, sizeof never);
        remembered_.assign(static_cast<std::size_t>(CellColumnsOnScreen) * CellRowsOnScreen, never);
    }
    CellPixels carried{};
    for (int row = 0; row < CellRowsOnScreen; ++row)
        for (int column = 0; column < CellColumnsOnScreen; ++column) {
            const int left = column * CellSide, top = row * CellSide;
            for (int y = 0; y < CellSide; ++y)
                for (int x = 0; x < CellSide; ++x)
                    cell_.linear[static_cast<std::size_t>(y * CellSide + x)] = source.at(left + x, top + y);
            if (method_->carriesError)
                for (int y = 0; y < CellSide; ++y)
                    for (int x = 0; x < CellSide; ++x)
                        carried[static_cast<std::size_t>(y * CellSide + x)] = carried_[carriedIndex(left + x, top + y)];
            Spill spill;
            const CellChoice choice =
                choose(remembered_[static_cast<std::size_t>(row * CellColumnsOnScreen + column)], carried, spill);
            if (method_->carriesError) {
                // Shares that fall outside the picture are dropped.
                if (left + CellSide < LinearFrame::Width)
                    for (int y = 0; y < CellSide; ++y)
                        add(carried_[carriedIndex(left + CellSide, top + y)], spill.right[static_cast<std::size_t>(y)]);
                if (top + CellSide < LinearFrame::Height)
                    for (int k = 0; k < CellSide + 2; ++k) {
                        // The ten shares run from one pixel left of the cell to one right of it:
                        // for left = 8, x goes from 7 to 16. In the first column x = -1 is
                        // dropped, in the last x = 256.
                        const int x = left - 1 + k;
                        if (x >= 0 && x < LinearFrame::Width)
                            add(carried_[carriedIndex(x, top + CellSide)], spill.below[static_cast<std::size_t>(k)]);
                    }
            }
            // Done for recalled choices too, since a neighbour's attribute may have changed while
            // this cell's inputs did not.
            place(choice, column, row, screen);
        }
}

void PictureToScreen::convert(const RgbaImage& frame, ScreenImage& screen) {
    start(frame.width, frame.height, RowOrder::TopDown);
    for (int y = 0; y < frame.height; ++y) addRow(frame.row(y));
    finish(screen);
}

void PictureToScreen::start(int width, int height, RowOrder order) {
    scaler_.start(width, height, options_.fit, order);
}

void PictureToScreen::finish(ScreenImage& screen) { convertScaled(screen); }

void PictureToScreen::convertChanged(const RgbaImage& canvas, std::span<const PixelRect> changed, ScreenImage& screen) {
    scaler_.scaleChanged(canvas, changed, options_.fit);
    convertScaled(screen);
}

void PictureToScreen::convertScaled(ScreenImage& screen) {
    const LinearFrame& scaled = scaler_.frame();
    // Inverted into next_, not in place: the scaler's frame must stay as scaled, because
    // scaleChanged redoes only the changed parts of it.
    if (options_.invert)
        std::transform(scaled.pixels.begin(), scaled.pixels.end(), next_.pixels.begin(), [](const Linear& p) {
            return Linear{1 - p.r, 1 - p.g, 1 - p.b};
        });
    else
        next_.pixels = scaled.pixels;
    // converted_ is tested first because source_ starts out all black, and a black first frame
    // would otherwise match it before any screen was made.
    repeated_ = converted_ &&
                std::memcmp(next_.pixels.data(), source_.pixels.data(), source_.pixels.size() * sizeof(Linear)) == 0;
    if (repeated_) {
        screen = last_;
        return;
    }
    // The new pixels become source(), and the old buffer is overwritten by the next frame.
    std::swap(source_, next_);
    converter_.convert(source_, screen);
    last_ = screen;
    converted_ = true;
}

Result<void> ScreenSink::startPicture(int width, int height, RowOrder order) {
    converter_.start(width, height, order);
    return {};
}

Result<void> ScreenSink::finishPicture() {
    converter_.finish(screen_);
    // The screen goes out by reference and the next frame overwrites it, so a consumer that keeps
    // it must copy it.
    return consumer_(screen_);
}

Result<void> ScreenSink::takeFrame(const RgbaImage& canvas, std::span<const PixelRect> changed) {
    converter_.convertChanged(canvas, changed, screen_);
    return consumer_(screen_);
}

}  // namespace blokaro
