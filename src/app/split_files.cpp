/*
 * Writes the screen's leading bitmap bytes to name.dat and the attribute bytes behind them to
 * name.atr, as two separate writes.
 */
#include "app/split_files.h"

#include "app/export/safe_file.h"

namespace blokaro {

bool saveSplitScreen(const ScreenImage& screen, const std::string& name) {
    const bool data = writeWholeFile(name + ".dat", screen.data(), ScreenBitmapSize);
    const bool attributes = writeWholeFile(name + ".atr", screen.data() + ScreenBitmapSize, ScreenAttributeCount);
    return data && attributes;
}

}  // namespace blokaro
