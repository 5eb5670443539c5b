#pragma once
// Reading the input pictures the way the window reads them, with the
// command line's messages on top.
#include <optional>
#include <string>

#include "app/loading.h"
#include "cli/diagnostics.h"
#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro::cli {

// Picture ▸ "Open..": the file's first bytes over the start-up screen.
// Reports "cannot open" and returns nothing when the file cannot be read;
// warns when the file is not 6912 bytes long.
std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics);

// Chunk ▸ "Open": the file's first bytes over the start-up chunk picture,
// with the same reports for 1536 bytes.
std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics);

// What a file dropped on the window would load as. Reports "cannot open" or
// "not a screen or chunk picture" and returns nothing for neither.
std::optional<PictureKind> recognisePicture(const std::string& path, Diagnostics& diagnostics);

}  // namespace blokaro::cli
