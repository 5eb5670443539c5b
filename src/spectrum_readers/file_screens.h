#pragma once
// The screens a SpectrumFile (spectrum_input.h) holds, as its reader gives them.
#include <string>
#include <vector>

#include "model/screen.h"

namespace blokaro {

struct FileScreen {
    ScreenImage screen{};
    std::string place;  // "block 3" on a tape, "page 7" in a snapshot, "data" after a +3DOS header
    std::string name;   // the tape's name for it (its CODE header's), else empty
};

// Numbered from 1 in file order.
using FileScreens = std::vector<FileScreen>;

}  // namespace blokaro
