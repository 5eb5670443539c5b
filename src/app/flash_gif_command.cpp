#include "app/flash_gif_command.h"

#include "app/dropped_frames.h"
#include "export/safe_gif_file.h"
#include "file_system/file_prefix.h"
#include "file_system/picture_file_rules.h"
#include "gif/flash_gif.h"
#include "spectrum_readers/plus3dos_screen_file.h"
#include "spectrum_readers/screen_by_content.h"

namespace blokaro {

namespace {

bool fail(Platform& platform, const std::string& text) {
    platform.showMessage("Error", text);
    return false;
}

}  // namespace

bool exportFlashGif(Platform& platform, const std::string& path, const ScreenChoice& choice) {
    ScreenImage screen{};
    std::size_t got = 0;
    // The first name that opens (a folder does not) is read, even when short.
    const auto found = lookUpScreenFile(path, [&](const std::string& name) {
        const auto count = readFilePrefixCount(name, screen.data(), screen.size());
        if (count) got = count.value();
        return count.ok();
    });
    if (!found)
        return fail(platform, "Cannot find any file named\n " + path + ".scr or\n " + path + ".SCR\n so there!");
    // Not a screen file by the rules: a screen only by its content.
    const bool screenFile = pictureKindByRules(*found) == PictureKind::Screen;
    if (screenFile && choice.number > 1) {
        // A later screen of a screen file of several, as the window steps to it.
        got = readFileFrame(*found, static_cast<std::size_t>(choice.number - 1), screen.data(), screen.size())
                  ? screen.size()
                  : 0;
    } else if (!screenFile) {
        // One that does not open or read is no screen, as a file of neither kind.
        const Result<ScreenImage> read = screenByContent(*found, choice, SlowFileReads::TakeWhatIsThere);
        if (!read && read.failure().what == Failed::Input) return fail(platform, fileFailureText(read.failure()));
        got = read ? screen.size() : 0;
        if (read) screen = read.value();
    }
    if (got < screen.size()) return fail(platform, "\nSorry, " + *found + " doesn't look like a SCR file to me!\n");

    const std::string output = gifNameFor(*found);
    // The part of the stream a failure stops in names it.
    const char* part = "\nCannot create GIF file (";
    const Result<void> saved = saveGifFile(output, [&](ByteSink& sink) -> Result<void> {
        FlashGifEncoder gif(screen, sink);
        if (Result<void> head = gif.writeHead(); !head) return head;
        part = "\nCannot compress GIF image (";
        if (Result<void> frames = gif.writeFrames(); !frames) return frames;
        part = "\nCannot close GIF file (";
        return gif.writeTrailer();
    });
    if (saved) return true;
    const Failure& failure = saved.failure();
    // A save that cannot start or cannot replace the old file says why, as every save does.
    if (failure.what == Failed::Creating || failure.what == Failed::Replacing)
        return fail(platform, "Cannot save " + output + "\n" + failure.reason());
    const char* cause = failure.what == Failed::Memory ? "Out of memory!" : "Error writing to file";
    return fail(platform, part + std::string(cause) + ")\n");
}

}  // namespace blokaro
