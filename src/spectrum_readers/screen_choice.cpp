/*
 * Turns the user's text into a choice, then applies it to the screens read from a file.
 */
#include "spectrum_readers/screen_choice.h"

#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro {

std::optional<ScreenChoice> parseScreenChoice(const std::string& text) {
    if (text == "all") return ScreenChoice{1, true};
    // Six digits stay within stoi's range, and the digit test keeps out the signs and spaces stoi
    // would accept; "007" gives 7.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int number = std::stoi(text);
    if (number < 1) return std::nullopt;
    return ScreenChoice{number, false};
}

Result<std::vector<ScreenImage>> chooseScreens(const FileScreens& screens, const ScreenChoice& choice,
                                               SpectrumFormat format) {
    std::vector<ScreenImage> chosen;
    // A number must be at least 1, since it is lowered to an index: of three screens, 3 takes
    // index 2 and 4 is refused.
    if (choice.all) {
        for (const FileScreen& found : screens) chosen.push_back(found.screen);
    } else if (static_cast<std::size_t>(choice.number) <= screens.size()) {
        chosen.push_back(screens[static_cast<std::size_t>(choice.number) - 1].screen);
    } else {
        return spectrumFailure(
            {SpectrumProblem::NoSuchScreen, format, static_cast<std::uint64_t>(choice.number), screens.size()});
    }
    return chosen;
}

}  // namespace blokaro
