#pragma once
// Picture ▸ "Save picture as" ▸ "GIF+flash(*.gif)": the window's own lookup,
// naming and texts around the flash GIF of gif/flash_gif.h.
#include <string>

#include "app/platform.h"
#include "spectrum_readers/screen_choice.h"

namespace blokaro {

// Reads the screen file that path names (path, else path.scr, else
// path.SCR), as it is on disk, and saves its GIF beside it by the save rule
// (pic.scr gives pic.gif). A file that is no screen file by its name or size
// gives the screen choice picks of a SpectrumFile (game.tzx gives
// game.tzx.gif), and anything else "doesn't look like a SCR
// file". True when the GIF was written; else one "Error" box has said why,
// and an old GIF is as it was.
bool exportFlashGif(Platform& platform, const std::string& path, const ScreenChoice& choice = {});

}  // namespace blokaro
