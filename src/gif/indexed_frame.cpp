/*
 * Expands a screen into one palette index per pixel and passes the result to the GIF writer as
 * rows. buildIndexedFrame fills the caller's buffer for one phase and writes it at once, so the
 * same buffer can be used again for the next phase.
 */
#include "gif/indexed_frame.h"

#include <algorithm>
#include <utility>

namespace blokaro {

bool hasFlashingCell(const ScreenImage& screen) {
    return std::any_of(screen.begin() + ScreenBitmapSize, screen.end(),
                       [](std::uint8_t attribute) { return flashOf(attribute); });
}

void fillIndexedFrame(const ScreenImage& screen, const LineOffsetTable& lines, FlashPhase phase, IndexedFrame& frame) {
    for (int y = 0; y < ScreenHeight; ++y) {
        std::uint8_t* row = frame.data() + static_cast<std::size_t>(y) * ScreenWidth;
        for (int column = 0; column < 32; ++column) {
            const std::uint8_t attribute = screen[attributeOffset(y / 8, column)];
            const int brightOffset = brightOf(attribute) ? 8 : 0;
            auto ink = static_cast<std::uint8_t>(inkOf(attribute) + brightOffset);
            auto paper = static_cast<std::uint8_t>(paperOf(attribute) + brightOffset);
            // Only flashing cells differ between the phases; the bright offset is already in both
            // values, so it survives the exchange.
            if (phase == FlashPhase::Exchanged && flashOf(attribute)) std::swap(ink, paper);

            // The table gives the offset of each line's first bitmap byte, and the column is added
            // to it.
            const std::uint8_t bits = screen[lines[static_cast<std::size_t>(y)] + static_cast<std::size_t>(column)];
            for (int bit = 7; bit >= 0; --bit) row[column * 8 + (7 - bit)] = ((bits >> bit) & 1) ? ink : paper;
        }
    }
}

std::uint16_t indexedPixelAt(const IndexedFrame& frame, std::int16_t x, std::int16_t y) {
    // The test comes before the casts, which would turn a negative coordinate into a huge offset.
    if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return 0;
    return frame[static_cast<std::size_t>(y) * ScreenWidth + static_cast<std::size_t>(x)];
}

GifStatus buildIndexedFrame(GifWriter& writer, const ScreenImage& screen, const LineOffsetTable& lines,
                            FlashPhase phase, bool animated, IndexedFrame& frame) {
    fillIndexedFrame(screen, lines, phase, frame);
    return writer.writeFrame(0, 0, ScreenWidth, ScreenHeight, IndexRows{frame.data(), ScreenWidth}, animated,
                             FlashDelay);
}

}  // namespace blokaro
