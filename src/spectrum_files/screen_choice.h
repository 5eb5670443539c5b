#pragma once
// Which screens of a file are wanted: one by its number (from 1), or all.
#include <optional>
#include <string>
#include <vector>

#include "spectrum_files/spectrum_screens.h"

namespace blokaro {

struct ScreenChoice {
    int number = 1;
    bool all = false;
};

// "all", or a number from 1 in decimal digits; none for anything else.
[[nodiscard]] std::optional<ScreenChoice> parseScreenChoice(const std::string& text);

// The chosen screens of a file that holds count of them; empty when the
// choice is past the last (or the file holds none).
[[nodiscard]] std::vector<ScreenImage> chooseScreens(const std::vector<FileScreen>& screens,
                                                     const ScreenChoice& choice);

}  // namespace blokaro
