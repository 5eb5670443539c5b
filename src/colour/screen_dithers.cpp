/*
 * Binds each dither to its cell search through one table, read by index for an enum value and by a
 * scan for a name. Each wrapper prepares the cell before searching it, and all share one signature
 * so that the converter can call them through the table's pointer.
 */
#include "colour/screen_dithers.h"

namespace blokaro {

namespace {

using CellPixels = std::array<Linear, CellPixelCount>;

CellChoice diffused(CellSource& cell, const CellPixels& carried, Spill& spill) {
    prepareCell(cell, false, true);
    return searchDiffused(cell, carried, spill);
}

CellChoice ordered(CellSource& cell, const CellPixels&, Spill&) {
    prepareCell(cell, false, true);
    return searchOrdered(cell);
}

CellChoice plain(CellSource& cell, const CellPixels&, Spill&) {
    prepareCell(cell, true, false);
    return searchPlain(cell);
}

constexpr ScreenDitherMethod Methods[] = {
    {ScreenDither::Diffuse, "diffuse", true, false, diffused},
    {ScreenDither::Ordered, "ordered", false, true, ordered},
    {ScreenDither::None, "none", false, false, plain},
};
// screenDitherMethod indexes by the enum value, so a row out of order would run another dither's
// search; this stops the build instead.
static_assert([] {
    for (std::size_t i = 0; i < std::size(Methods); ++i)
        if (static_cast<std::size_t>(Methods[i].dither) != i) return false;
    return true;
}());

}  // namespace

std::span<const ScreenDitherMethod> screenDitherMethods() { return Methods; }

const ScreenDitherMethod& screenDitherMethod(ScreenDither dither) { return Methods[static_cast<std::size_t>(dither)]; }

std::optional<ScreenDither> screenDitherNamed(std::string_view name) {
    for (const ScreenDitherMethod& method : Methods)
        if (name == method.name) return method.dither;
    return std::nullopt;
}

}  // namespace blokaro
