#pragma once
// Reading the input pictures the way the window reads them and writing the
// results the way it saves them, with the command line's messages on top.
//
// Every read goes through readInputStart, which holds the command line's
// rules for all commands: a file that cannot be opened or read is reported
// with the system's reason, a file that holds no byte at all is refused as
// "empty file", and a pipe, FIFO or device is read to its end (or one byte
// past what is used) and then counts as a file of the length it delivered.
#include <optional>
#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "export/safe_file.h"
#include "files/file_prefix.h"
#include "files/picture_file_rules.h"
#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro::cli {

inline constexpr const char* EmptyFile = "empty file";

// Picture ▸ "Open..": the file's first bytes over the start-up screen.
// Reports "cannot open", "cannot read" or "empty file" and returns nothing
// when the file cannot be used; warns when it is not 6912 bytes long.
[[nodiscard]] std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics);

// Chunk ▸ "Open": the file's first bytes over the start-up chunk picture,
// with the same reports for 1536 bytes.
[[nodiscard]] std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics);

// The screen whose attributes colour a chunk picture (--colours-from): the
// one loaded from path, or the start-up screen without a path. Nothing when
// the file cannot be read.
[[nodiscard]] std::optional<ScreenImage> loadColourScreen(const std::optional<std::string>& path,
                                                          Diagnostics& diagnostics);

// A file read once and recognised as a dropped file is (extension, else
// length), so that a pipe, which cannot be read twice, is recognised by the
// length it delivers and loaded from the same bytes.
struct PictureInput {
    PictureKind kind = PictureKind::Neither;
    std::vector<std::uint8_t> bytes;  // the first bytes, up to a screen's
    FileStart start;
};

// Reports "cannot open", "cannot read", "empty file" or "not a screen or
// chunk picture" and returns nothing for any of them.
[[nodiscard]] std::optional<PictureInput> readPictureInput(const std::string& path, Diagnostics& diagnostics);

// The picture of a PictureInput, with the warnings of a short or long file.
ScreenImage screenFrom(const PictureInput& input, const std::string& path, Diagnostics& diagnostics);
ChunkImage chunkFrom(const PictureInput& input, const std::string& path, Diagnostics& diagnostics);

// readFileStart with its failures reported: "cannot open" or "cannot read"
// and the system's reason, or "empty file" when no byte arrived (n is 0 only
// for a file known to be empty). Nothing after a failure.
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
