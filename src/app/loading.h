#pragma once
// Reading pictures from disk: the prefix rule, the extension rule and the
// three load commands.
#include <string>

#include "app/app_state.h"
#include "app/platform.h"
#include "file_system/file_prefix.h"
#include "file_system/picture_file_rules.h"

namespace blokaro {

void openChunkFile(Platform& platform, AppState& state);
void openScreenFile(Platform& platform, AppState& state);
void loadDroppedFile(Platform& platform, AppState& state, const std::string& names);
// The drop of one name, taken whole: a name given on the command line may hold a line feed.
void loadDroppedName(Platform& platform, AppState& state, const std::string& name);
// Page Down / Page Up: the next or previous frame of the dropped file, loaded
// as the drop loaded the first; nothing past either end.
// A clip's frame not converted yet is waited for, the status line saying so.
void stepFrame(Platform& platform, AppState& state, int step);
// The screens a clip's conversion has made since the last event of that job.
void takeClipFrames(Platform& platform, AppState& state, std::uint64_t job);

inline constexpr const char* OpenDialogTitle = "Please choose file to load";

}  // namespace blokaro
