#pragma once
// The event loop and the handlers behind every control and menu item.
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/platform.h"

namespace blokaro {

// Handles one event to completion; false once the window was closed.
[[nodiscard]] bool handleEvent(Platform& platform, AppState& state, const Event& event);

// Waits for the next event and handles it, until the window is closed.
void runEventLoop(Platform& platform, AppState& state);

// The whole run after the window is shown: the files named on the command
// line load as a drop of them onto the canvas would (only the first counts,
// by its full path), then the event loop runs until the window is closed.
void runProgram(Platform& platform, AppState& state, const std::vector<std::string>& files);

// Once, before the window opens: an interrupted save then leaves no temporary
// file, and a file-size limit fails the save, shown as any failure is.
void prepareSafeSaves();

}  // namespace blokaro
