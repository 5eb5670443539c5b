#pragma once
// A PNG, JPEG, GIF or BMP file as colour screens, one for each frame,
// converted with the default options (as `import --as=screen` converts it
// without options): what the window loads from a dropped picture.
#include <string>
#include <vector>

#include "model/screen.h"

namespace blokaro {

struct PictureScreens {
    std::vector<ScreenImage> screens;
    std::string problem;  // the decoder's reason when the file cannot be read; then no screens
};

[[nodiscard]] PictureScreens screensOfPictureFile(const std::string& path);

}  // namespace blokaro
