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

#include "cli/arguments.h"
#include "cli/diagnostics.h"
#include "cli/usage_errors.h"
#include "export/safe_file.h"
#include "file_system/file_prefix.h"
#include "file_system/picture_file_rules.h"
#include "model/chunk.h"
#include "model/screen.h"
#include "spectrum_readers/screen_choice.h"
#include "spectrum_readers/spectrum_input.h"

namespace blokaro::cli {

inline constexpr const char* EmptyFile = "empty file";

// Picture ▸ "Open..": the file's first bytes over the start-up screen.
// Reports "cannot open", "cannot read" or "empty file" and returns nothing
// when the file cannot be used; warns when it is not 6912 bytes long. A file
// that the picture rules leave open (no .scr or .chk name, not 6912 or 1536
// bytes) and that is a SpectrumFile by its content gives the screen choice
// picks instead (the first of several).
[[nodiscard]] std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics,
                                                        const ScreenChoice& choice = {});

// The same with every screen choice picks: one for a screen file, one or
// all of a tape's. Reports a damaged file with the reason, "no screen in
// FILE", or a choice past its last screen.
[[nodiscard]] std::optional<std::vector<ScreenImage>> loadScreens(const std::string& path, Diagnostics& diagnostics,
                                                                  const ScreenChoice& choice);

// The screens choice picks out of a SpectrumFile read already; reports a
// damaged file, "no screen in FILE" or a choice past the last screen.
[[nodiscard]] std::optional<std::vector<ScreenImage>> chosenSpectrumScreens(const std::string& path,
                                                                            const SpectrumFile& file,
                                                                            const ScreenChoice& choice,
                                                                            Diagnostics& diagnostics);

// --screen, or the first screen without it (validateScreenOption has checked it).
ScreenChoice screenChoiceOf(const Arguments& arguments);

// A usage error of --screen: not a number from 1 or "all", or "all" where
// one screen is read (allowAll false).
[[nodiscard]] Result<void> validateScreenOption(const Arguments& arguments, bool allowAll);

// --screen=N|all, for the table of every command that reads a screen: of
// INPUT, with all (to-chunk, edit, export); of INPUT, one (gif, split); of
// INPUT or else --colours-from (preview); of --colours-from (to-screen, import).
extern const OptionSpec ScreenOption;
extern const OptionSpec OneScreenOption;
extern const OptionSpec PreviewScreenOption;
extern const OptionSpec ColoursScreenOption;

// validateScreenOption for a --screen of --colours-from, which needs one.
[[nodiscard]] Result<void> validateColoursScreenOption(const Arguments& arguments);

// Chunk ▸ "Open": the file's first bytes over the start-up chunk picture,
// with the same reports for 1536 bytes. A file that is not a chunk picture
// by its name or size and is a picture (PNG, ...) or a SpectrumFile by its
// content is refused, naming the command that reads it.
[[nodiscard]] std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics);

// The most read of a file of chunk frames: more frames than any program holds.
inline constexpr std::size_t MaxChunkFramesBytes = std::size_t{16} << 20;

// Every chunk frame of a file, 1536 bytes each, read whole (a pipe to its
// end): for the commands that take several (to-screen --frames, program).
// Reports an empty file, one of more than MaxChunkFramesBytes (named as what
// command reads), one that is not a whole number of frames (or a picture,
// tape or snapshot by its content, with the command that reads it).
[[nodiscard]] std::optional<std::vector<ChunkImage>> loadChunkFrames(const std::string& path, const char* command,
                                                                     Diagnostics& diagnostics);

// "" or why bytes (a whole file) where chunk frames are wanted are not
// them: a picture by its signature, a SpectrumFile by its content, each with the command that reads it.
[[nodiscard]] std::string notChunkFramesProblem(const std::uint8_t* bytes, std::size_t size);

// The screen whose attributes colour a chunk picture (--colours-from): the
// one loaded from path (choice picks it out of a tape), or the start-up
// screen without a path. The one way every command reads its colours.
// Nothing when the file cannot be read or is a chunk picture.
[[nodiscard]] std::optional<ScreenImage> loadColourScreen(const std::optional<std::string>& path,
                                                          Diagnostics& diagnostics, const ScreenChoice& choice = {});

// A file read once and recognised as a dropped file is (extension, else
// length), so that a pipe, which cannot be read twice, is recognised by the
// length it delivers and loaded from the same bytes. Where those rules see
// neither kind, a SpectrumFile by its content is a screen:
// its screens that the choice picks, read already. A pipe not named .scr or
// .chk is read to its end (at most 16 MiB) to know.
struct PictureInput {
    PictureKind kind = PictureKind::Neither;
    std::vector<std::uint8_t> bytes;  // the first bytes, up to a screen's
    FileStart start;
    std::vector<ScreenImage> screens;  // a SpectrumFile's, or those chosen past a screen file's first
    bool fromSpectrumFile = false;     // the screens are a SpectrumFile's
};

// Reports "cannot open", "cannot read", "empty file" or "not a screen or
// chunk picture" (or why a tape cannot give its screen) and returns nothing
// for any of them.
[[nodiscard]] std::optional<PictureInput> readPictureInput(const std::string& path, Diagnostics& diagnostics,
                                                           const ScreenChoice& choice = {});

// Whole screens in a screen file (its size over 6912, at least 1), as the
// window steps through them.
std::size_t screensInFile(const std::string& path);

// The screens choice picks out of a screen file of several, read whole: empty
// when the first bytes serve (the first screen, or all of a file of one);
// nothing after a failure, reported ("no screen K: ..." past the last).
[[nodiscard]] std::optional<std::vector<ScreenImage>> laterScreens(const std::string& path, const ScreenChoice& choice,
                                                                   Diagnostics& diagnostics);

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
    if (const Result<void> saved = writeWholeFile(path, picture.data(), picture.size()); !saved)
        diagnostics.failWith(path, saved.failure());
}

// Pictures of one kind as one file, frame after frame, by the save rule.
template <typename Picture>
void writeFrames(const std::string& path, const std::vector<Picture>& frames, Diagnostics& diagnostics) {
    std::vector<std::uint8_t> bytes;
    for (const Picture& frame : frames) bytes.insert(bytes.end(), frame.begin(), frame.end());
    if (const Result<void> saved = writeWholeFile(path, bytes.data(), bytes.size()); !saved)
        diagnostics.failWith(path, saved.failure());
}

}  // namespace blokaro::cli
