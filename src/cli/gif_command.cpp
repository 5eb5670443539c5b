// gif: each input's screen as the window's "GIF+flash(*.gif)" writes it,
// every failure reported as the other commands report theirs.
#include <sys/stat.h>

#include <optional>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/picture_io.h"
#include "export/safe_gif_file.h"
#include "gif/flash_gif.h"
#include "spectrum_readers/plus3dos_screen_file.h"
#include "spectrum_readers/screen_by_content.h"

namespace blokaro::cli {

namespace {

// The file the lookup picks, found without opening it: opening a FIFO here
// and again to read it would lose its writer.
std::optional<std::string> existingScreenFile(const std::string& input) {
    return lookUpScreenFile(input, [](const std::string& name) {
        struct stat info {};
        return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    });
}

// The first 6912 bytes of the file; a shorter file is refused, as the window
// refuses it.
Result<ScreenImage> readWholeScreen(const std::string& name) {
    ScreenImage screen{};
    const Result<FileStart> start =
        readFileStart(name, screen.data(), screen.size(), SlowFileReads::WaitForData, false);
    if (!start) return start.failure();
    const std::size_t count = start.value().count;
    if (count == 0) return Failure{Failed::Input, 0, EmptyFile};
    if (count < screen.size())
        return Failure{Failed::Input, 0,
                       "not a whole screen: " + std::to_string(count) + " bytes, not " + std::to_string(screen.size())};
    return screen;
}

// The screen of a SpectrumFile that --screen picks, or the
// bytes of a pipe that brings exactly 6912; anything else is no screen.
Result<ScreenImage> readScreenByContent(const std::string& name, const Arguments& arguments) {
    Result<ScreenImage> read = screenByContent(name, screenChoiceOf(arguments), SlowFileReads::WaitForData);
    if (!read && read.failure().what == Failed::Unrecognised)
        return Failure{Failed::Input, 0,
                       "not a screen: neither a screen file (.scr or 6912 bytes) nor a tape, snapshot or +3DOS file"};
    return read;
}

}  // namespace

Result<void> validateGif(const Arguments& arguments) { return validateScreenOption(arguments, false); }

void gifOne(const Arguments& arguments, const std::string& input, const std::string& output, Diagnostics& diagnostics) {
    const auto found = existingScreenFile(input);
    // Nothing found: the name as given, and why it does not open.
    const std::string& name = found ? *found : input;
    // A screen file by its name or size is read by its first 6912 bytes;
    // another file is a screen only by its content.
    const bool screenFile = !found || pictureKindByRules(name) == PictureKind::Screen;
    if (found && screenFile && screenChoiceOf(arguments).number > 1) {
        // A later screen of a screen file of several.
        const auto later = laterScreens(name, screenChoiceOf(arguments), diagnostics);
        if (!later) return;
        const std::string path = output.empty() ? gifNameFor(name) : output;
        const ScreenImage& chosen = later->front();
        const Result<void> saved =
            saveGifFile(path, [&chosen](ByteSink& sink) { return encodeFlashGif(chosen, sink); });
        if (!saved) diagnostics.failWith(path, saved.failure());
        return;
    }
    if (found && screenFile) warnAboutLongFile(name, ScreenImageSize, "screen", diagnostics);
    const Result<ScreenImage> screen = screenFile ? readWholeScreen(name) : readScreenByContent(name, arguments);
    if (!screen) return diagnostics.failWith(name, screen.failure());
    const std::string path = output.empty() ? gifNameFor(name) : output;
    const Result<void> saved =
        saveGifFile(path, [&screen](ByteSink& sink) { return encodeFlashGif(screen.value(), sink); });
    if (!saved) diagnostics.failWith(path, saved.failure());
}

// Named after the file the lookup picks (pic gives pic.scr when that is the
// one found): in the batch's folder, or beside it without one.
std::string gifOutputFor(const Arguments& arguments, const std::string& input) {
    const auto found = existingScreenFile(input);
    const std::string& name = found ? *found : input;
    if (!isBatch(arguments)) return gifNameFor(name);
    return outputInFolder(*arguments.value(OutputDirOption.name), name, "gif");
}

void runGif(const Arguments& arguments, Diagnostics& diagnostics) {
    for (const std::string& input : arguments.operands) gifOne(arguments, input, {}, diagnostics);
}

}  // namespace blokaro::cli
