#pragma once
// A screen's bitmap and attributes as two files, as demo code often keeps them.
#include <string>

#include "model/screen.h"

namespace blokaro {

// Which of the two files reached the disk.
struct SplitFilesWritten {
    bool data = false;
    bool attributes = false;
};

// Writes name + ".dat" (the 6144 bitmap bytes in the screen's own line order)
// and name + ".atr" (the 768 attributes); each is complete or not written,
// and one failing does not stop the other.
SplitFilesWritten saveSplitScreen(const ScreenImage& screen, const std::string& name);

}  // namespace blokaro
