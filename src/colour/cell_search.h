#pragma once
// The search of one 8 x 8 cell's colours. A candidate is a brightness and
// two preview colours (or one colour twice); the search tries every one of
// them and keeps the least error, ties going to the lower candidate number.
// It is quick because it stops adding up a candidate's error once that
// exceeds the best found so far, and (without diffusion) because it skips
// candidates whose lower bound already exceeds it: never a candidate that
// could have won.
#include <array>
#include <cstdint>
#include <limits>

#include "colour/colour_space.h"

namespace blokaro {

inline constexpr int CellSide = 8;
inline constexpr int CellPixelCount = CellSide * CellSide;

// A cell's source pixels, row by row, with what every candidate needs of them.
struct CellSource {
    using Plane = std::array<float, CellPixelCount>;
    std::array<Linear, CellPixelCount> linear;
    // CIE76 distance of each pixel to each preview colour, in fastLabOf
    // terms: distance[colour][pixel].
    std::array<Plane, PreviewColourCount> distance;
    // The same for the cell seen from a distance: each pixel the mean of its
    // 3 x 3 neighbourhood in the cell, weighted 1-2-1 across and down.
    std::array<Lab, CellPixelCount> blurred;
    std::array<Plane, PreviewColourCount> blurredDistance;
};
// Fills the rest from linear: distance for searchPlain, blurred and
// blurredDistance for the other two searches.
void prepareCell(CellSource& cell, bool forPlain = true, bool forBlurred = true);

// Preview colour indices: a clear bit shows zero, a set bit one.
struct Candidate {
    bool bright;
    std::uint8_t zero, one;
};
// The eight one-colour cells at normal brightness, the seven at bright
// (black is the same at both), then the 28 pairs at normal brightness and
// the 28 at bright.
inline constexpr int CandidateCount = 8 + 7 + 28 + 28;
const std::array<Candidate, CandidateCount>& candidates();

using CellBits = std::array<std::uint8_t, CellSide>;  // bit 7 is the leftmost pixel

struct CellChoice {
    int candidate = 0;
    CellBits rows{};
    float error = 0;  // the sum the search minimised
};

inline constexpr float NoLimit = std::numeric_limits<float>::infinity();

// Each pixel the nearer of the two colours; the error is the sum of the
// pixels' distances to their colours.
float plainError(int candidate, const CellSource& cell, float limit, CellBits* rows);
CellChoice searchPlain(const CellSource& cell);

// An 8 x 8 threshold pattern along the line from zero to one in linear
// light. The error, like that of diffusion, is the distance of the cell's
// pixels from the source's when both are seen from a distance (each pixel
// blurred with its neighbours as in CellSource::blurred).
float orderedError(int candidate, const CellSource& cell, float limit, CellBits* rows);
CellChoice searchOrdered(const CellSource& cell);

// The error of the cell's pixels carried from cells already done, and what
// this cell passes on: to the next cell's column 0 (rows 0 to 7) and to the
// row below the cell (columns -1 to 8).
struct Spill {
    std::array<Linear, CellSide> right{};
    std::array<Linear, CellSide + 2> below{};
};

// Error diffusion in linear light (see the comment at its code), each pixel
// the colour nearer in linear light to its source plus the error carried
// into it.
float diffusedError(int candidate, const CellSource& cell, const std::array<Linear, CellPixelCount>& carried,
                    float limit, CellBits* rows, Spill* spill);
CellChoice searchDiffused(const CellSource& cell, const std::array<Linear, CellPixelCount>& carried, Spill& spill);

}  // namespace blokaro
