#pragma once
// A picture file the decoders read as colour screens, one for each frame,
// converted with the default options (as `import --as=screen` converts it
// without options): what the window loads from a dropped picture.
#include <string>
#include <vector>

#include "model/screen.h"
#include "result/result.h"

namespace blokaro {

// The decoder's failure when the file cannot be read.
Result<std::vector<ScreenImage>> screensOfPictureFile(const std::string& path);

}  // namespace blokaro
