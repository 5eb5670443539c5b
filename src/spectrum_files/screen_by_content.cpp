#include "spectrum_files/screen_by_content.h"

#include <algorithm>

#include "spectrum_files/spectrum_input.h"

namespace blokaro {

Result<ScreenByContent> screenByContent(const std::string& path, const ScreenChoice& choice, SlowFileReads reads) {
    ScreenByContent found;
    const Result<SpectrumInput> read = readSpectrumInput(path, reads);
    if (!read) return read.failure();
    const SpectrumInput& input = read.value();
    switch (input.outcome) {
    case SpectrumInput::Outcome::NotSpectrum:
        if (!input.longer && input.start.size() == ScreenImageSize) {
            std::copy(input.start.begin(), input.start.end(), found.screen.begin());
            found.outcome = ScreenByContent::Outcome::Screen;
        }
        return found;
    case SpectrumInput::Outcome::Spectrum:
        break;
    }
    const SpectrumScreens& spectrum = input.spectrum;
    found.outcome = ScreenByContent::Outcome::Unreadable;
    if (!spectrum.error.empty()) {
        found.reason = spectrum.error;
    } else if (spectrum.screens.empty()) {
        found.reason = std::string(spectrumFormatName(spectrum.format)) + " without a screen";
    } else if (const auto chosen = chooseScreens(spectrum.screens, {choice.number, false}); chosen.empty()) {
        found.reason = "no screen " + std::to_string(choice.number) + ": the " + spectrumFormatName(spectrum.format) +
                       " holds " + std::to_string(spectrum.screens.size()) +
                       (spectrum.screens.size() == 1 ? " screen" : " screens");
    } else {
        found.outcome = ScreenByContent::Outcome::Screen;
        found.screen = chosen.front();
    }
    return found;
}

}  // namespace blokaro
