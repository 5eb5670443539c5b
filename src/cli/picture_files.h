#pragma once
// Reading the input pictures the way the window reads them and writing the
// results the way it saves them, with the command line's messages on top.
#include <optional>
#include <string>

#include "cli/diagnostics.h"
#include "export/safe_file.h"
#include "files/file_prefix.h"
#include "files/picture_file_rules.h"
#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro::cli {

// Picture ▸ "Open..": the file's first bytes over the start-up screen.
// Reports "cannot open" or "cannot read", with the system's reason, and
// returns nothing when the file cannot be read; warns when the file is not
// 6912 bytes long. A pipe or device is read until its end or one byte past
// the 6912.
[[nodiscard]] std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics);

// Chunk ▸ "Open": the file's first bytes over the start-up chunk picture,
// with the same reports for 1536 bytes.
[[nodiscard]] std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics);

// The screen whose attributes colour a chunk picture (--colours-from): the
// one loaded from path, or the start-up screen without a path. Nothing when
// the file cannot be read.
[[nodiscard]] std::optional<ScreenImage> loadColourScreen(const std::optional<std::string>& path,
                                                          Diagnostics& diagnostics);

// What a file dropped on the window would load as. Reports "cannot open" or
// "not a screen or chunk picture" and returns nothing for neither.
[[nodiscard]] std::optional<PictureKind> recognisePicture(const std::string& path, Diagnostics& diagnostics);

// readFileStart with its failures reported: "cannot open" or "cannot read"
// and the system's reason. Nothing after a failure.
[[nodiscard]] std::optional<FileStart> readInputStart(const std::string& path, std::uint8_t* buffer, std::size_t n,
                                                      Diagnostics& diagnostics, bool probe = true);

// Warns about a file that is longer than the format, or not a regular file:
// either is still read by its first bytes. A short file is for the caller.
void warnAboutLongFile(const std::string& path, std::size_t expected, const char* pictureName,
                       Diagnostics& diagnostics);

// The whole picture as path, by the save rule; reports "cannot write" and why.
template <typename Picture>
void writePicture(const std::string& path, const Picture& picture, Diagnostics& diagnostics) {
    if (const SaveResult saved = writeWholeFile(path, picture.data(), picture.size()); !saved)
        diagnostics.failWrite(path, saved);
}

}  // namespace blokaro::cli
