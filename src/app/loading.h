#pragma once
// Reading pictures from disk: the prefix rule, the extension rule and the
// three load commands.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/platform.h"
#include "model/file_prefix.h"

namespace blokaro {

// Size of a regular file; none for a missing file, a folder or a device.
std::optional<std::uint64_t> regularFileSize(const std::string& path);

// Text after the last dot of the last path element, up to a double quote;
// empty when the element has no dot or starts with one.
std::string extensionOf(const std::string& path);

// Every byte through std::tolower; for comparing extensions in any case.
std::string lowerCase(std::string text);

enum class PictureKind { Chunk, Screen, Neither };

// A dropped file is a chunk picture by extension "chk" or size 1536, else a
// screen by extension "scr" or size 6912; the chunk test comes first.
PictureKind recogniseDroppedFile(const std::string& path);

void openChunkFile(Platform& platform, AppState& state);
void openScreenFile(Platform& platform, AppState& state);
void loadDroppedFile(Platform& platform, AppState& state, const std::string& names);

inline constexpr const char* OpenDialogTitle = "Please choose file to load";

}  // namespace blokaro
