/*
 * Exports one screen of a file as a GIF, choosing between two routes. Files the picture rules
 * accept, and those that cannot be found or read, go to exportFlashGif with the path as given. For
 * the others the screen is taken from the file's content and handed to writeFlashGif, named after
 * the file that was found. Each refusal made here shows one message and returns 1.
 */
#include "spectrum_files/screen_gif_export.h"

#include <algorithm>

#include "files/picture_file_rules.h"
#include "gif/flash_gif_export.h"
#include "spectrum_files/spectrum_input.h"

namespace blokaro {

namespace {

void notAScreen(const std::string& name, MessageSink& messages) {
    messages.showError("\nSorry, " + messages.nameInText(name) + " doesn't look like a SCR file to me!\n");
}

}  // namespace

int exportScreenGif(const std::string& path, const ScreenChoice& choice, MessageSink& messages, GifWriter& writer) {
    // A missing file, and a screen by its name or size, go the old way.
    const auto found = findScreenFile(path);
    // found is tested first because *found may be used only when there is a file.
    if (!found || recogniseDroppedFile(*found) == PictureKind::Screen) return exportFlashGif(path, messages, writer);

    SpectrumInput input = readSpectrumInput(*found);
    switch (input.outcome) {
    // exportFlashGif gets the unreadable file too, and its return value becomes this function's.
    case SpectrumInput::Outcome::CannotOpen:
    case SpectrumInput::Outcome::CannotRead:
        return exportFlashGif(path, messages, writer);
    case SpectrumInput::Outcome::NotSpectrum: {
        // A pipe has no size to go by: one of exactly a screen's length is one.
        if (input.longer || input.start.size() != ScreenImageSize) {
            notAScreen(*found, messages);
            return 1;
        }
        ScreenImage screen{};
        std::copy(input.start.begin(), input.start.end(), screen.begin());
        return writeFlashGif(screen, gifNameFor(*found), messages, writer);
    }
    case SpectrumInput::Outcome::Spectrum:
        break;
    }
    const SpectrumScreens& spectrum = input.spectrum;
    // Tested before the screens are looked at, so a file with an error gives no GIF even if some
    // screens were found.
    if (!spectrum.error.empty()) {
        messages.showError(spectrum.error);
        return 1;
    }
    // Dropping choice.all keeps the export to a single GIF: "all", parsed as number 1, exports the
    // first screen.
    const std::vector<ScreenImage> chosen = chooseScreens(spectrum.screens, ScreenChoice{choice.number, false});
    if (chosen.empty()) {
        // The two texts tell a file without screens from one that lacks the number asked for.
        messages.showError(spectrum.screens.empty()
                               ? "no screen in " + messages.nameInText(*found)
                               : "no screen " + std::to_string(choice.number) + " in " + messages.nameInText(*found));
        return 1;
    }
    return writeFlashGif(chosen.front(), gifNameFor(*found), messages, writer);
}

}  // namespace blokaro
