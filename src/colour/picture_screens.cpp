#include "colour/picture_screens.h"

#include "colour/screen_converter.h"
#include "image/image_decoder.h"

namespace blokaro {

PictureScreens screensOfPictureFile(const std::string& path) {
    PictureScreens result;
    PictureToScreen converter(ScreenOptions{});
    ScreenSink sink(converter, [&result](const ScreenImage& screen) {
        result.screens.push_back(screen);
        return true;
    });
    const DecodeOutcome outcome = decodeImageFile(path, sink);
    if (!outcome.ok()) {
        result.problem = outcome.problem;
        result.screens.clear();
    }
    return result;
}

}  // namespace blokaro
