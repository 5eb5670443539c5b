#include "model/screen.h"

namespace blokaro {

ScreenImage newScreenImage() {
    ScreenImage screen{};
    for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) screen[i] = DefaultAttribute;
    return screen;
}

LineOffsetTable buildLineOffsetTable() {
    LineOffsetTable table{};
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        table[static_cast<std::size_t>(y)] = static_cast<std::uint16_t>(high * 256 + low);
        ++high;
        if (high % 8 == 0) {
            const unsigned oldLow = low;
            low = static_cast<std::uint8_t>(low + 32);
            // No carry: the next character row is in the same third, so go
            // back to its scan line 0. On a carry high already starts the next third.
            if (oldLow + 32 < 256) high = static_cast<std::uint8_t>(high - 8);
        }
    }
    return table;
}

}  // namespace blokaro
