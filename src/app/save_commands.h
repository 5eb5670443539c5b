#pragma once
// The commands of "Save chunk as" and "Save picture as", "Split data and
// attributes" and the GIF export, as the SaveRows describe them.
#include "app/app_state.h"
#include "app/platform.h"

namespace blokaro {

// Asks for a name in the save dialog, then writes the row's content; does
// nothing for a command without a save row or when the dialog is cancelled.
// Files go under the chosen name plus the row's extension, or name.dat and
// name.atr (both or neither) for the split; the GIF export only takes the
// dialog as a go-ahead and writes beside the current file. A failed write
// leaves any old file as it was and shows an "Error" box naming the file and
// the reason; a cancel or a success is silent.
void runSaveCommand(Platform& platform, AppState& state, MenuCommand command);

}  // namespace blokaro
