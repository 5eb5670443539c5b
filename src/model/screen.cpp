/*
 * Builds a zeroed screen, then overwrites just its attribute area.
 */
#include "model/screen.h"

namespace blokaro {

ScreenImage newScreenImage() {
    ScreenImage screen{};
    for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) screen[i] = DefaultAttribute;
    return screen;
}

}  // namespace blokaro
