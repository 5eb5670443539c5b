#include "levels/levels.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "levels/ordered_matrix.h"

namespace blokaro {

namespace {

std::size_t cellIndex(int x, int y) { return static_cast<std::size_t>(y * CellColumns + x); }

// Two cells a byte, the left one in the low nibble.
void pack(const CellLevels& levels, ChunkImage& chunk) {
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(levels[2 * i] | levels[2 * i + 1] << 4);
}

// The error carried into each cell, with a column on either side and a row
// below that take the shares falling outside the picture.
class CarriedError {
public:
    double& at(int x, int y) { return error_[static_cast<std::size_t>(y * Stride + x + 1)]; }

private:
    static constexpr int Stride = CellColumns + 2;
    std::array<double, static_cast<std::size_t>(Stride) * (CellRows + 1)> error_{};
};

// The boundaries between neighbouring levels, in units of 1/32: the
// midpoint of 0 and 2/16 is 2/32, that of (L + 1)/16 and (L + 2)/16 is
// (2 L + 3)/32. All are whole numbers, so with w = 32 e (exact: a power of
// two) the boundaries below w are those below the ceiling of w, and a tie
// (w on a boundary) counts that boundary as not passed: the lower level.
constexpr int MaxCeiling = 33;  // w beyond the last boundary, 31, gives 15
struct CeilingTables {
    std::array<std::uint8_t, MaxCeiling + 1> level{};
    std::array<double, MaxCeiling + 1> coverage{};
};
constexpr CeilingTables ByCeiling = [] {
    CeilingTables tables;
    for (int ceiling = 0; ceiling <= MaxCeiling; ++ceiling) {
        int level = ceiling > 2 ? 1 : 0;
        for (int boundary = 5; boundary < ceiling; boundary += 2) ++level;
        tables.level[static_cast<std::size_t>(ceiling)] = static_cast<std::uint8_t>(level);
        tables.coverage[static_cast<std::size_t>(ceiling)] = levelCoverage(level);
    }
    return tables;
}();

// The ceiling of 32 e held within [0, MaxCeiling]; NaN counts as 0. Written
// without branches (maxsd and minsd where the processor has them): in a
// dithered picture the processor could not guess them.
inline std::size_t ceilingOf(double e) {
#if defined(__SSE2__)
    const double w = _mm_cvtsd_f64(
        _mm_min_sd(_mm_max_sd(_mm_set_sd(e * 32), _mm_setzero_pd()), _mm_set_sd(static_cast<double>(MaxCeiling))));
#else
    const double w = std::min(static_cast<double>(MaxCeiling), e * 32 > 0 ? e * 32 : 0.0);
#endif
    const int down = static_cast<int>(w);  // w >= 0: the floor
    return static_cast<std::size_t>(down + (down < w ? 1 : 0));
}

// The shares as single factors: error x 7 / 16 and error x (7 / 16) round
// alike, since dividing by 16 only moves the binary point. (They could differ
// only below the normal range, under 1e-307, which no picture's error nears.)
constexpr double Right = 7 / 16.0, BelowLeft = 3 / 16.0, Below = 5 / 16.0, BelowRight = 1 / 16.0;

void diffuseCell(const CellBrightness& light, int x, int y, CarriedError& carried, CellLevels& levels) {
    const double e = light[cellIndex(x, y)] + carried.at(x, y);
    const std::size_t ceiling = ceilingOf(e);
    levels[cellIndex(x, y)] = ByCeiling.level[ceiling];
    const double error = e - ByCeiling.coverage[ceiling];
    carried.at(x + 1, y) += error * Right;
    carried.at(x - 1, y + 1) += error * BelowLeft;
    carried.at(x, y + 1) += error * Below;
    carried.at(x + 1, y + 1) += error * BelowRight;
}

// Cell (x, y) takes shares from (x - 1, y) and from (x - 1 .. x + 1, y - 1)
// only, so the cells of one anti-diagonal x + 2y = step need nothing from
// each other. Visiting the steps in order, each top to bottom, hands every
// cell the same shares in the same order as visiting the rows top to bottom,
// each left to right: the sums, and so the levels, are the same to the last
// bit, while the processor works on a whole diagonal at once instead of
// waiting for each cell's error before starting the next.
void diffuse(const CellBrightness& light, CellLevels& levels) {
    CarriedError carried;
    const int steps = CellColumns + 2 * (CellRows - 1);
    for (int step = 0; step < steps; ++step) {
        const int top = std::max(0, (step - CellColumns + 2) / 2);  // x = step - 2y must stay below 64
        const int bottom = std::min(CellRows - 1, step / 2);
        for (int y = top; y <= bottom; ++y) diffuseCell(light, step - 2 * y, y, carried, levels);
    }
}

void ordered(const CellBrightness& light, CellLevels& levels) {
    for (int y = 0; y < CellRows; ++y)
        for (int x = 0; x < CellColumns; ++x)
            levels[cellIndex(x, y)] =
                static_cast<std::uint8_t>(orderedLevel(light[cellIndex(x, y)], orderedThreshold(x, y)));
}

void nearest(const CellBrightness& light, CellLevels& levels) {
    for (std::size_t i = 0; i < light.size(); ++i) levels[i] = ByCeiling.level[ceilingOf(light[i])];
}

constexpr DitherMethod Methods[] = {
    {Dither::Diffuse, "diffuse", true, diffuse},
    {Dither::Ordered, "ordered", false, ordered},
    {Dither::None, "none", false, nearest},
};
static_assert([] {
    for (std::size_t i = 0; i < std::size(Methods); ++i)
        if (static_cast<std::size_t>(Methods[i].dither) != i) return false;
    return true;
}());

}  // namespace

std::span<const DitherMethod> ditherMethods() { return Methods; }

const DitherMethod& ditherMethod(Dither dither) { return Methods[static_cast<std::size_t>(dither)]; }

std::optional<Dither> ditherNamed(std::string_view name) {
    for (const DitherMethod& method : Methods)
        if (name == method.name) return method.dither;
    return std::nullopt;
}

double orderedThreshold(int x, int y) { return (bayerIndex(x, y) + 0.5) / 64; }

int orderedLevel(double b, double threshold) {
    // In sixteenths the coverages are 0, 2, 3, ..., 16; 16 b is exact.
    const double u = b * 16;
    if (!(u > 0)) return 0;
    if (u >= 16) return 15;
    if (u < 2) return u / 2 > threshold ? 1 : 0;
    const double whole = std::floor(u);
    const int lower = static_cast<int>(whole) - 1;
    return u - whole > threshold ? lower + 1 : lower;
}

int nearestLevel(double e) { return ByCeiling.level[ceilingOf(e)]; }

void chooseLevels(const CellBrightness& cells, Dither dither, bool invert, ChunkImage& chunk) {
    CellBrightness inverted;
    if (invert)
        for (std::size_t i = 0; i < cells.size(); ++i) inverted[i] = 1 - cells[i];
    const CellBrightness& light = invert ? inverted : cells;
    CellLevels levels;
    ditherMethod(dither).chooseAll(light, levels);
    pack(levels, chunk);
}

}  // namespace blokaro
