#pragma once
// The event loop and the handlers behind every control and menu item.
#include "app/app_state.h"
#include "app/platform.h"

namespace blokaro {

// Handles one event to completion; false once the window was closed.
bool handleEvent(Platform& platform, AppState& state, const Event& event);

// Waits for the next event and handles it, until the window is closed.
void runEventLoop(Platform& platform, AppState& state);

}  // namespace blokaro
