#pragma once
// The "Save chunk as" and "Save picture as" commands and the GIF command.
#include "app/app_state.h"
#include "app/platform.h"

namespace blokaro {

inline constexpr const char* SaveDialogTitle = "Please choose file to Save";

// MenuCommand 3-7 and 13-16: asks for a name, appends the row's extension
// and writes the file. A failed write leaves any old file as it was and shows
// an "Error" box naming the file and the reason; a cancel or a success is silent.
void runSaveCommand(Platform& platform, AppState& state, int command);

// MenuCommand 12: the screen's bitmap and attributes into name.dat and
// name.atr, both or neither; a failure is shown as for the saves.
void runSplitCommand(Platform& platform, AppState& state);

// MenuCommand 17: the dialog only confirms; the file named by the current
// path is exported beside itself, by the save rule. Failures show an "Error" box.
void runGifCommand(Platform& platform, AppState& state);

}  // namespace blokaro
