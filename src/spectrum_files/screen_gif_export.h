#pragma once
// The window's GIF command, and blokaro-cli gif, on any file that holds a
// screen: a screen file by name or size as before, else the chosen screen of
// a tape, snapshot or +3DOS file; anything else is "not a SCR file".
#include <string>

#include "gif/gif_writer.h"
#include "gif/message_sink.h"
#include "spectrum_files/screen_choice.h"

namespace blokaro {

// The file findScreenFile picks, exported beside itself under gifNameFor's
// name (game.tzx gives game.tzx.gif). 0 on success; 1 after one message.
[[nodiscard]] int exportScreenGif(const std::string& path, const ScreenChoice& choice, MessageSink& messages,
                                  GifWriter& writer);

}  // namespace blokaro
