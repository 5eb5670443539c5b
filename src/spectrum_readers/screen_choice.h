#pragma once
// Which screens of a file are wanted: one by its number (from 1), or all.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "spectrum_readers/spectrum_screens.h"

namespace blokaro {

struct ScreenChoice {
    int number = 1;
    bool all = false;
};

// "all", or a number from 1 in decimal digits; none for anything else.
[[nodiscard]] std::optional<ScreenChoice> parseScreenChoice(const std::string& text);

// The chosen screens of a file in format; all of none is none. A number
// past the last fails as SpectrumProblem::NoSuchScreen.
Result<std::vector<ScreenImage>> chooseScreens(const FileScreens& screens, const ScreenChoice& choice,
                                               SpectrumFormat format);

}  // namespace blokaro
