#pragma once
// Reading the input pictures the way the window reads them and writing the
// results the way it saves them, with the command line's messages on top.
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"

#include "cli/diagnostics.h"
#include "export/safe_file.h"
#include "files/file_prefix.h"
#include "files/picture_file_rules.h"
#include "model/chunk.h"
#include "model/screen.h"
#include "spectrum_files/screen_choice.h"

namespace blokaro::cli {

// Picture ▸ "Open..": the file's first bytes over the start-up screen.
// Reports "cannot open" or "cannot read", with the system's reason, and
// returns nothing when the file cannot be read; warns when the file is not
// 6912 bytes long. A pipe or device is read until its end or one byte past
// the 6912. A file that the picture rules leave open (no .scr or .chk name,
// not 6912 or 1536 bytes) and that is a tape, snapshot or +3DOS file by its
// content gives the screen choice picks instead (the first of several).
[[nodiscard]] std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics,
                                                        const ScreenChoice& choice = {});

// The same with every screen choice picks: one for a screen file, one or
// all of a tape's. Reports a damaged file with the reason, "no screen in
// FILE", or a choice past its last screen.
[[nodiscard]] std::optional<std::vector<ScreenImage>> loadScreens(const std::string& path, Diagnostics& diagnostics,
                                                                  const ScreenChoice& choice);

// The screens choice picks out of a tape, snapshot or +3DOS file read
// already; reports a damaged file, "no screen in FILE" or a choice past the
// last screen.
[[nodiscard]] std::optional<std::vector<ScreenImage>> chosenSpectrumScreens(const std::string& path,
                                                                            const SpectrumScreens& spectrum,
                                                                            const ScreenChoice& choice,
                                                                            Diagnostics& diagnostics);

// --screen, or the first screen without it (validateScreenOption has checked it).
ScreenChoice screenChoiceOf(const Arguments& arguments);

// A usage problem of --screen, or "": not a number from 1 or "all", or
// "all" where one screen is read (allowAll false).
[[nodiscard]] std::string validateScreenOption(const Arguments& arguments, bool allowAll);

// --screen=N|all, for the table of every command that reads a screen.
extern const OptionSpec ScreenOption;

// Chunk ▸ "Open": the file's first bytes over the start-up chunk picture,
// with the same reports for 1536 bytes.
[[nodiscard]] std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics);

// The screen whose attributes colour a chunk picture (--colours-from): the
// one loaded from path (choice picks it out of a tape), or the start-up
// screen without a path. Nothing when the file cannot be read.
[[nodiscard]] std::optional<ScreenImage> loadColourScreen(const std::optional<std::string>& path,
                                                          Diagnostics& diagnostics, const ScreenChoice& choice = {});

// What a file dropped on the window would load as; a regular file that the
// rules leave open is a screen when it is a tape, snapshot or +3DOS file by
// content. Reports "cannot open" or "not a screen or chunk picture" and
// returns nothing for neither.
[[nodiscard]] std::optional<PictureKind> recognisePicture(const std::string& path, Diagnostics& diagnostics);

// The same, reading the file at most once (a pipe too): a tape, snapshot or
// +3DOS file comes back as a screen with the screens choice picks, already
// read; a file of the old kinds with none, for the caller to load.
struct RecognisedInput {
    PictureKind kind = PictureKind::Neither;
    std::vector<ScreenImage> screens;
};
[[nodiscard]] std::optional<RecognisedInput> recogniseInput(const std::string& path, Diagnostics& diagnostics,
                                                            const ScreenChoice& choice);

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

// Pictures of one kind as one file, frame after frame, by the save rule.
template <typename Picture>
void writeFrames(const std::string& path, const std::vector<Picture>& frames, Diagnostics& diagnostics) {
    std::vector<std::uint8_t> bytes;
    for (const Picture& frame : frames) bytes.insert(bytes.end(), frame.begin(), frame.end());
    if (const SaveResult saved = writeWholeFile(path, bytes.data(), bytes.size()); !saved)
        diagnostics.failWrite(path, saved);
}

}  // namespace blokaro::cli
