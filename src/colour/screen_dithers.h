#pragma once
// The dithers of the colour import, one table: the name --dither takes, how
// a cell depends on the others, and the search of its colours and pixels.
#include <optional>
#include <span>
#include <string_view>

#include "colour/cell_search.h"

namespace blokaro {

enum class ScreenDither {
    Diffuse,  // error diffusion in linear light, carried from cell to cell
    Ordered,  // a fixed pattern in each cell: a cell depends on its own 8 x 8 block only
    None,     // each pixel the nearer of its cell's two colours
};

// One row each in ScreenDither's order, the order the help lists them in.
struct ScreenDitherMethod {
    ScreenDither dither;
    const char* name;
    // The error of each cell's pixels goes on into the cells right of and
    // below it (the search takes the error carried in and gives the spill).
    bool carriesError;
    // A one-colour cell keeps an attribute of its own instead of taking its
    // neighbour's, so that a cell's bytes depend on its own block only.
    bool cellsAlone;
    // Fills what the search needs of cell.linear (prepareCell), then picks
    // the cell's candidate and pixels; carried and spill only where the
    // method carries error.
    CellChoice (*search)(CellSource& cell, const std::array<Linear, CellPixelCount>& carried, Spill& spill);
};

std::span<const ScreenDitherMethod> screenDitherMethods();
const ScreenDitherMethod& screenDitherMethod(ScreenDither dither);
std::optional<ScreenDither> screenDitherNamed(std::string_view name);

}  // namespace blokaro
