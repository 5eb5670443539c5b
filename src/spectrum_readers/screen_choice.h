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

// "no screen 3: the TAP tape holds 2 screens": the one wording of a number
// past a file's screens, for every file that holds screens (holder: "TAP
// tape", "screen file").
[[nodiscard]] std::string noSuchScreen(int number, const std::string& holder, std::size_t count);

// The chosen screens of a file in format; all of none is none. A number
// past the last fails as Failed::Input: "no screen 3: the TAP tape holds 2 screens".
Result<std::vector<ScreenImage>> chooseScreens(const FileScreens& screens, const ScreenChoice& choice,
                                               SpectrumFormat format);

}  // namespace blokaro
