#pragma once
// The screen a file gives the GIF export when the picture rules do not make
// it a screen file (no .scr name, not 6912 bytes): the chosen screen of a
// SpectrumFile, or the bytes of a pipe that brings exactly 6912 (a pipe has
// no size for the rules to go by).
#include <string>

#include "file_system/file_prefix.h"
#include "model/screen.h"
#include "spectrum_readers/screen_choice.h"

namespace blokaro {

// The screen; a file of neither kind fails as Unrecognised (no detail: each
// program names the kinds). choice.all is taken as its first screen. A file
// that cannot be opened or read fails as an Opening or a Reading; a
// SpectrumFile without that screen with its SpectrumRefusal.
[[nodiscard]] Result<ScreenImage> screenByContent(const std::string& path, const ScreenChoice& choice,
                                                  SlowFileReads reads);

}  // namespace blokaro
