/*
 * Decodes a picture file and collects one screen per frame, passing frames from the decoder
 * through the sink to a callback.
 */
#include "colour/picture_screens.h"

#include "colour/screen_converter.h"
#include "image/image_decoder.h"

namespace blokaro {

Result<std::vector<ScreenImage>> screensOfPictureFile(const std::string& path) {
    std::vector<ScreenImage> screens;
    PictureToScreen converter(ScreenOptions{});
    ScreenSink sink(converter, [&screens](const ScreenImage& screen) -> Result<void> {
        screens.push_back(screen);
        return {};
    });
    // Screens gathered before a failure are dropped.
    if (Result<void> decoded = decodeImageFile(path, sink); !decoded) return decoded.failure();
    return screens;
}

}  // namespace blokaro
