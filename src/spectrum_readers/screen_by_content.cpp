/*
 * Reads the input once, then either copies an unrecognised file of exactly 6912 bytes as it stands
 * or picks one screen from a recognised one.
 */
#include "spectrum_readers/screen_by_content.h"

#include <algorithm>

#include "spectrum_readers/spectrum_input.h"
#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro {

Result<ScreenImage> screenByContent(const std::string& path, const ScreenChoice& choice, SlowFileReads reads) {
    BLOKARO_TRY_VALUE(input, readSpectrumInput(path, reads));
    if (!input.spectrum) {
        if (input.longer || input.start.size() != ScreenImageSize) return Failure{Failed::Unrecognised};
        ScreenImage screen{};
        std::copy(input.start.begin(), input.start.end(), screen.begin());
        return screen;
    }
    const SpectrumFile& file = *input.spectrum;
    if (!file.screens) return file.screens.failure();
    const FileScreens& screens = file.screens.value();
    // Tested before choosing, or an empty file would be refused as NoSuchScreen.
    if (screens.empty()) return spectrumFailure({SpectrumProblem::WithoutScreen, file.format});
    // With all set to false, success means exactly one screen, so front() has an element.
    BLOKARO_TRY_VALUE(chosen, chooseScreens(screens, {choice.number, false}, file.format));
    return chosen.front();
}

}  // namespace blokaro
