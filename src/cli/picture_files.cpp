#include "cli/picture_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "spectrum_files/spectrum_input.h"

namespace blokaro::cli {

namespace {

// Zero if the file opens, else why not.
int openError(const std::string& path) { return fileOpens(path) ? 0 : errno; }

// A regular file says how long it is; a pipe only that it goes on.
std::string longWarning(std::optional<std::uint64_t> size, std::size_t expected) {
    const std::string wanted = std::to_string(expected);
    const std::string length =
        size ? std::to_string(*size) + " bytes, not " + wanted : "more than " + wanted + " bytes";
    return length + "; only the first " + wanted + " are used";
}

// What a prefix read brought: a size other than the format's still loads
// by the prefix rule, so it only earns a warning. A short read needs no
// second look at the file: what arrived is what it holds.
void warnAboutPrefix(const std::string& path, std::size_t count, bool longer, std::size_t size, const char* pictureName,
                     Diagnostics& diagnostics) {
    if (count < size) {
        diagnostics.warn(path, std::to_string(count) + " bytes, not " + std::to_string(size) + "; the rest of the " +
                                   pictureName + " keeps its start-up content");
    } else if (longer) {
        diagnostics.warn(path, longWarning(regularFileSize(path), size));
    }
}

template <typename Picture>
std::optional<Picture> loadPrefix(const std::string& path, Picture picture, const char* pictureName,
                                  Diagnostics& diagnostics) {
    // A pipe or device is read to its end, or to one byte past what is used.
    const auto start = readInputStart(path, picture.data(), picture.size(), diagnostics);
    if (!start) return std::nullopt;
    warnAboutPrefix(path, start->count, start->longer, picture.size(), pictureName, diagnostics);
    return picture;
}

}  // namespace

std::optional<std::vector<ScreenImage>> chosenSpectrumScreens(const std::string& path, const SpectrumScreens& spectrum,
                                                              const ScreenChoice& choice, Diagnostics& diagnostics) {
    if (!spectrum.error.empty()) {
        diagnostics.fail(path, spectrum.error);
        return std::nullopt;
    }
    if (spectrum.screens.empty()) {
        diagnostics.failText("no screen in " + printableName(path));
        return std::nullopt;
    }
    std::vector<ScreenImage> chosen = chooseScreens(spectrum.screens, choice);
    if (chosen.empty()) {
        const std::size_t count = spectrum.screens.size();
        diagnostics.fail(path, "no screen " + std::to_string(choice.number) + ": the " +
                                   spectrumFormatName(spectrum.format) + " holds " + std::to_string(count) +
                                   (count == 1 ? " screen" : " screens"));
        return std::nullopt;
    }
    return chosen;
}

namespace {

// A file of the old kinds holds one screen.
bool choiceFitsOneScreen(const std::string& path, const ScreenChoice& choice, Diagnostics& diagnostics) {
    if (choice.all || choice.number == 1) return true;
    diagnostics.fail(path, "no screen " + std::to_string(choice.number) + ": a screen file holds one");
    return false;
}

}  // namespace

std::optional<FileStart> readInputStart(const std::string& path, std::uint8_t* buffer, std::size_t n,
                                        Diagnostics& diagnostics, bool probe) {
    const auto start = readFileStart(path, buffer, n, probe);
    if (!start) {
        diagnostics.failWithError(path, CannotOpen, errno);
        return std::nullopt;
    }
    if (start->error != 0) {
        diagnostics.failWithError(path, CannotRead, start->error);
        return std::nullopt;
    }
    return start;
}

void warnAboutLongFile(const std::string& path, std::size_t expected, const char* pictureName,
                       Diagnostics& diagnostics) {
    const auto size = regularFileSize(path);
    if (!size) {
        diagnostics.warn(path, std::string("not a regular file; read as the first bytes of a ") + pictureName);
    } else if (*size > expected) {
        diagnostics.warn(path, longWarning(size, expected));
    }
}

std::optional<std::vector<ScreenImage>> loadScreens(const std::string& path, Diagnostics& diagnostics,
                                                    const ScreenChoice& choice) {
    if (recogniseDroppedFile(path) != PictureKind::Neither) {
        if (!choiceFitsOneScreen(path, choice, diagnostics)) return std::nullopt;
        auto screen = loadPrefix(path, newScreenImage(), "screen", diagnostics);
        if (!screen) return std::nullopt;
        return std::vector<ScreenImage>{*screen};
    }
    const SpectrumInput input = readSpectrumInput(path);
    switch (input.outcome) {
    case SpectrumInput::Outcome::CannotOpen:
        diagnostics.failWithError(path, CannotOpen, input.error);
        return std::nullopt;
    case SpectrumInput::Outcome::CannotRead:
        diagnostics.failWithError(path, CannotRead, input.error);
        return std::nullopt;
    case SpectrumInput::Outcome::Spectrum:
        return chosenSpectrumScreens(path, input.spectrum, choice, diagnostics);
    case SpectrumInput::Outcome::NotSpectrum:
        break;
    }
    if (!choiceFitsOneScreen(path, choice, diagnostics)) return std::nullopt;
    ScreenImage screen = newScreenImage();
    const std::size_t count = std::min(input.start.size(), screen.size());
    std::copy_n(input.start.begin(), count, screen.begin());
    warnAboutPrefix(path, count, input.longer || input.start.size() > count, screen.size(), "screen", diagnostics);
    return std::vector<ScreenImage>{screen};
}

std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics,
                                          const ScreenChoice& choice) {
    const auto screens = loadScreens(path, diagnostics, ScreenChoice{choice.number, false});
    if (!screens) return std::nullopt;
    return screens->front();
}

std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics) {
    return loadPrefix(path, ChunkImage{}, "chunk picture", diagnostics);
}

std::optional<ScreenImage> loadColourScreen(const std::optional<std::string>& path, Diagnostics& diagnostics,
                                            const ScreenChoice& choice) {
    if (!path) return newScreenImage();
    return loadScreenFile(*path, diagnostics, choice);
}

std::optional<PictureKind> recognisePicture(const std::string& path, Diagnostics& diagnostics) {
    // Checked first, so a missing "x.scr" is reported as missing, not loaded as nothing.
    if (const int error = openError(path); error != 0) {
        diagnostics.failWithError(path, CannotOpen, error);
        return std::nullopt;
    }
    PictureKind kind = recogniseDroppedFile(path);
    // Read here and again by the load: only a regular file can be.
    if (kind == PictureKind::Neither && regularFileSize(path)) {
        const SpectrumInput input = readSpectrumInput(path);
        if (input.outcome == SpectrumInput::Outcome::Spectrum) kind = PictureKind::Screen;
    }
    if (kind == PictureKind::Neither) {
        diagnostics.fail(path, NotAPicture);
        return std::nullopt;
    }
    return kind;
}

std::optional<RecognisedInput> recogniseInput(const std::string& path, Diagnostics& diagnostics,
                                              const ScreenChoice& choice) {
    if (const int error = openError(path); error != 0) {
        diagnostics.failWithError(path, CannotOpen, error);
        return std::nullopt;
    }
    RecognisedInput recognised{recogniseDroppedFile(path), {}};
    if (recognised.kind != PictureKind::Neither) return recognised;
    const SpectrumInput input = readSpectrumInput(path);
    switch (input.outcome) {
    case SpectrumInput::Outcome::CannotOpen:
        diagnostics.failWithError(path, CannotOpen, input.error);
        return std::nullopt;
    case SpectrumInput::Outcome::CannotRead:
        diagnostics.failWithError(path, CannotRead, input.error);
        return std::nullopt;
    case SpectrumInput::Outcome::NotSpectrum:
        diagnostics.fail(path, NotAPicture);
        return std::nullopt;
    case SpectrumInput::Outcome::Spectrum:
        break;
    }
    auto screens = chosenSpectrumScreens(path, input.spectrum, choice, diagnostics);
    if (!screens) return std::nullopt;
    recognised.kind = PictureKind::Screen;
    recognised.screens = std::move(*screens);
    return recognised;
}

const OptionSpec ScreenOption{"--screen",
                              "N|all",
                              {},
                              "which screen of a tape, snapshot or +3DOS file to read (INPUT's, else that of\n"
                              "      --colours-from), numbered from 1 in file order as list shows them (default 1);\n"
                              "      all: every one, as frames back to back (to-chunk, edit, export)"};

ScreenChoice screenChoiceOf(const Arguments& arguments) {
    const auto value = arguments.value(ScreenOption.name);
    if (!value) return {};
    return parseScreenChoice(*value).value_or(ScreenChoice{});
}

std::string validateScreenOption(const Arguments& arguments, bool allowAll) {
    const auto value = arguments.value(ScreenOption.name);
    if (!value) return {};
    const auto choice = parseScreenChoice(*value);
    if (!choice) return "--screen must be a number from 1 or 'all': '" + printableName(*value) + "'";
    if (choice->all && !allowAll)
        return "--screen=all needs a command that takes several screens (to-chunk, edit, export)";
    return {};
}

}  // namespace blokaro::cli
