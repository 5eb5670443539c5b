/*
 * Turns what readSpectrumInput found into one screen, an empty optional or a failure. An empty
 * optional means that the file is of no known kind, while a recognised file lacking the wanted
 * screen is a failure.
 */
#include "spectrum_files/screen_by_content.h"

#include <algorithm>

#include "spectrum_files/spectrum_input.h"

namespace blokaro {

Result<std::optional<ScreenImage>> screenByContent(const std::string& path, const ScreenChoice& choice,
                                                   SlowFileReads reads) {
    const Result<SpectrumInput> read = readSpectrumInput(path, reads);
    if (!read) return read.failure();
    const SpectrumInput& input = read.value();
    switch (input.outcome) {
    case SpectrumInput::Outcome::NotSpectrum: {
        // The length must match exactly, so input that goes on after start is turned down as well.
        if (input.longer || input.start.size() != ScreenImageSize) return std::optional<ScreenImage>{};
        ScreenImage screen{};
        std::copy(input.start.begin(), input.start.end(), screen.begin());
        return std::optional<ScreenImage>{screen};
    }
    case SpectrumInput::Outcome::Spectrum:
        break;
    }
    if (!input.screens) return input.screens.failure();
    const FileScreens& screens = input.screens.value();
    if (screens.empty())
        return Failure{Failed::Input, 0, std::string(spectrumFormatName(input.format)) + " without a screen"};
    // With all forced to false a success holds exactly one screen, which makes front() below
    // valid.
    const Result<std::vector<ScreenImage>> chosen = chooseScreens(screens, {choice.number, false}, input.format);
    if (!chosen) return chosen.failure();
    return std::optional<ScreenImage>{chosen.value().front()};
}

}  // namespace blokaro
