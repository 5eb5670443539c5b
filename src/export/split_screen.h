#pragma once
// A screen's bitmap and attributes as two files, as demo code often keeps them.
#include <string>

#include "export/safe_file.h"
#include "model/screen.h"

namespace blokaro {

// How a split save ended: on failure, the file that failed and why.
struct [[nodiscard]] SplitResult {
    Result<void> save;
    std::string failedFile;  // name + ".dat" or name + ".atr"; empty on success

    explicit operator bool() const { return save.ok(); }
};

// Writes name + ".dat" (the 6144 bitmap bytes in the screen's own line order)
// and name + ".atr" (the 768 attributes), both or neither: the two contents
// are written and synced in full before either target is replaced, and a
// failure at any step leaves both targets as they were. The one window left
// is the second rename failing after the first succeeded; the first target is
// then put back from a hard link to its old content where the file system
// allows hard links (and removed if it was new). The folder is synced after
// each rename.
SplitResult saveSplitScreen(const ScreenImage& screen, const std::string& name);

}  // namespace blokaro
