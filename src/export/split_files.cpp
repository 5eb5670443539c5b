/*
 * Saves the two halves of one contiguous screen buffer through separate whole-file saves, with no
 * rollback between them.
 */
#include "export/split_files.h"

#include "export/safe_file.h"

namespace blokaro {

SplitFilesWritten saveSplitScreen(const ScreenImage& screen, const std::string& name) {
    SplitFilesWritten written;
    written.data = writeWholeFile(name + ".dat", screen.data(), ScreenBitmapSize);
    // The attributes directly follow the bitmap, so this takes bytes 6144 to 6911 of the screen.
    written.attributes = writeWholeFile(name + ".atr", screen.data() + ScreenBitmapSize, ScreenAttributeCount);
    return written;
}

}  // namespace blokaro
