#include "colour/cell_search.h"

#include <algorithm>
#include <cmath>

#include "levels/ordered_matrix.h"

namespace blokaro {

namespace {

constexpr std::array<Candidate, CandidateCount> buildCandidates() {
    std::array<Candidate, CandidateCount> list{};
    std::size_t n = 0;
    for (int c = 0; c < 8; ++c) {
        const auto i = static_cast<std::uint8_t>(previewColourIndex(c, false));
        list[n++] = {false, i, i};
    }
    for (int c = 1; c < 8; ++c) {
        const auto i = static_cast<std::uint8_t>(previewColourIndex(c, true));
        list[n++] = {true, i, i};
    }
    for (int bright = 0; bright < 2; ++bright)
        for (int low = 0; low < 8; ++low)
            for (int high = low + 1; high < 8; ++high)
                list[n++] = {bright == 1, static_cast<std::uint8_t>(previewColourIndex(low, bright == 1)),
                             static_cast<std::uint8_t>(previewColourIndex(high, bright == 1))};
    return list;
}
constexpr std::array<Candidate, CandidateCount> Candidates = buildCandidates();
constexpr int FirstPair = 15;

inline bool better(float error, int candidate, float bestError, int bestCandidate) {
    return error < bestError || (error == bestError && candidate < bestCandidate);
}

inline Linear minus(const Linear& x, const Linear& y) { return {x.r - y.r, x.g - y.g, x.b - y.b}; }
inline float dot(const Linear& x, const Linear& y) { return x.r * y.r + x.g * y.g + x.b * y.b; }

// The ordered pattern: each pixel's threshold (B + 0.5) / 64 by the 8 x 8
// Bayer matrix, so that every level of mixture 0/64 to 64/64 lights pixels
// spread evenly over the cell.
constexpr std::array<float, CellPixelCount> buildThresholds() {
    std::array<float, CellPixelCount> t{};
    for (int y = 0; y < CellSide; ++y)
        for (int x = 0; x < CellSide; ++x)
            t[static_cast<std::size_t>(y * CellSide + x)] = (static_cast<float>(bayerIndex(x, y)) + 0.5f) / 64.0f;
    return t;
}
constexpr std::array<float, CellPixelCount> Thresholds = buildThresholds();

// A blurred pixel is a mixture of the pair: k / 144 of one, as the 1-2-1
// weights in the cell (sums 16, 12 or 9) all divide 144.
constexpr int MixtureSteps = 144;

// Per pair: the line in linear light, the CIELAB colour of each mixture, and
// the length of its curve in fastLabOf terms (made a little longer, so that
// the lower bound built from it stays below the error).
struct PairGeometry {
    Linear start, direction;
    float inverseLength2 = 0;
    float curveLength = 0;
    std::array<Lab, MixtureSteps + 1> mixture{};
};

std::array<PairGeometry, CandidateCount> buildGeometry() {
    std::array<PairGeometry, CandidateCount> geometry{};
    const PreviewColours& colours = previewColours();
    for (int n = FirstPair; n < CandidateCount; ++n) {
        const Candidate& c = Candidates[static_cast<std::size_t>(n)];
        PairGeometry& g = geometry[static_cast<std::size_t>(n)];
        g.start = colours.linear[c.zero];
        g.direction = minus(colours.linear[c.one], g.start);
        g.inverseLength2 = 1.0f / dot(g.direction, g.direction);
        for (int k = 0; k <= MixtureSteps; ++k) {
            const float t = static_cast<float>(k) / MixtureSteps;
            g.mixture[static_cast<std::size_t>(k)] = fastLabOf(
                {g.start.r + t * g.direction.r, g.start.g + t * g.direction.g, g.start.b + t * g.direction.b});
        }
        constexpr int Steps = 512;
        double length = 0;
        Lab previous = colours.fastLab[c.zero];
        for (int s = 1; s <= Steps; ++s) {
            const float t = static_cast<float>(s) / Steps;
            const Lab next = fastLabOf(
                {g.start.r + t * g.direction.r, g.start.g + t * g.direction.g, g.start.b + t * g.direction.b});
            length += std::sqrt(static_cast<double>(squaredDistance(previous, next)));
            previous = next;
        }
        g.curveLength = static_cast<float>(length * 1.02 + 0.05);
    }
    return geometry;
}

const std::array<PairGeometry, CandidateCount>& pairGeometry() {
    static const std::array<PairGeometry, CandidateCount> geometry = buildGeometry();
    return geometry;
}

// Sums of eight lanes, each lane added to in pixel order and the lanes
// added in lane order: the same bytes whether or not the compiler uses
// vector instructions for the lanes.
constexpr int Lanes = 8;
using LaneSums = std::array<float, Lanes>;
inline float total(const LaneSums& lanes) {
    float sum = 0;
    for (const float lane : lanes) sum += lane;
    return sum;
}

// A blurred pixel's error is at least (d0 + d1 - curve) / 2 for any
// mixture of the pair (the triangle inequality through the mixture's point
// on the curve), whatever the pixels are.
float mixtureLowerBound(int candidate, const CellSource& cell) {
    const Candidate& c = Candidates[static_cast<std::size_t>(candidate)];
    const float curve = pairGeometry()[static_cast<std::size_t>(candidate)].curveLength;
    const auto& d0 = cell.blurredDistance[c.zero];
    const auto& d1 = cell.blurredDistance[c.one];
    LaneSums bound{};
    for (std::size_t p = 0; p < CellPixelCount; p += Lanes)
        for (std::size_t j = 0; j < Lanes; ++j) bound[j] += std::max(0.0f, (d0[p + j] + d1[p + j] - curve) * 0.5f);
    return total(bound);
}

// The 1-2-1 weights of a pixel's neighbours within the cell.
constexpr int weightSum(int i) { return i == 0 || i == CellSide - 1 ? 3 : 4; }

// Per pixel, what its weighted count of set neighbours is multiplied by to
// give its mixture step: 144 / the sum of its weights.
constexpr std::array<int, CellPixelCount> buildStepScale() {
    std::array<int, CellPixelCount> scale{};
    for (int y = 0; y < CellSide; ++y)
        for (int x = 0; x < CellSide; ++x)
            scale[static_cast<std::size_t>(y * CellSide + x)] = MixtureSteps / (weightSum(x) * weightSum(y));
    return scale;
}
constexpr std::array<int, CellPixelCount> StepScale = buildStepScale();

// For each row of eight bits, the weighted count of set pixels left, here
// and right (1-2-1) at each of its pixels.
using RowCounts = std::array<std::uint8_t, CellSide>;
constexpr std::array<RowCounts, 256> buildAcross() {
    std::array<RowCounts, 256> table{};
    for (int bits = 0; bits < 256; ++bits)
        for (int x = 0; x < CellSide; ++x) {
            auto bit = [bits](int at) { return at < 0 || at >= CellSide ? 0 : (bits >> (7 - at)) & 1; };
            table[static_cast<std::size_t>(bits)][static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(bit(x - 1) + 2 * bit(x) + bit(x + 1));
        }
    return table;
}
constexpr std::array<RowCounts, 256> Across = buildAcross();

// The error of row y of a pair's pixels seen from a distance; it needs the
// rows above and below (rows outside the cell are not looked at).
float blurredRowError(const PairGeometry& g, const CellBits& rows, int y, const CellSource& cell) {
    const RowCounts& here = Across[rows[static_cast<std::size_t>(y)]];
    const RowCounts& above = Across[y == 0 ? 0 : rows[static_cast<std::size_t>(y - 1)]];
    const RowCounts& below = Across[y == CellSide - 1 ? 0 : rows[static_cast<std::size_t>(y + 1)]];
    std::array<float, CellSide> squared{};
    for (std::size_t x = 0; x < CellSide; ++x) {
        const auto p = static_cast<std::size_t>(y * CellSide) + x;
        const int sum = above[x] + 2 * here[x] + below[x];
        squared[x] = squaredDistance(cell.blurred[p], g.mixture[static_cast<std::size_t>(sum * StepScale[p])]);
    }
    float error = 0;
    for (const float s : squared) error += std::sqrt(s);
    return error;
}

// The error of a pair's pixels seen from a distance, row by row, stopping
// once it exceeds the limit.
float blurredError(int candidate, const CellBits& rows, const CellSource& cell, float limit) {
    const PairGeometry& g = pairGeometry()[static_cast<std::size_t>(candidate)];
    float error = 0;
    for (int y = 0; y < CellSide; ++y) {
        error += blurredRowError(g, rows, y, cell);
        if (error > limit) return error;
    }
    return error;
}

float singleBlurredError(int candidate, const CellSource& cell) {
    const auto& d = cell.blurredDistance[Candidates[static_cast<std::size_t>(candidate)].zero];
    LaneSums sum{};
    for (std::size_t p = 0; p < CellPixelCount; p += Lanes)
        for (std::size_t j = 0; j < Lanes; ++j) sum[j] += d[p + j];
    return total(sum);
}

struct Ranked {
    float key;
    int candidate;
    bool operator<(const Ranked& other) const {
        return key < other.key || (key == other.key && candidate < other.candidate);
    }
};

// The best candidate by the blurred error: the singles all tried, then the
// pairs in the order of their lower bounds until a bound passes the best
// error found, which no later pair can beat. pairError(candidate, limit)
// may stop counting once past limit. The rows are left to the caller.
template <typename PairError>
CellChoice bestByBounds(const CellSource& cell, PairError pairError) {
    CellChoice best{0, {}, NoLimit};
    for (int n = 0; n < FirstPair; ++n) {
        const float error = singleBlurredError(n, cell);
        if (better(error, n, best.error, best.candidate)) best = {n, {}, error};
    }
    std::array<Ranked, CandidateCount - FirstPair> pairs{};
    for (int n = FirstPair; n < CandidateCount; ++n)
        pairs[static_cast<std::size_t>(n - FirstPair)] = {mixtureLowerBound(n, cell), n};
    std::sort(pairs.begin(), pairs.end());
    for (const Ranked& pair : pairs) {
        if (pair.key > best.error) break;  // every later pair's bound is larger still
        const float error = pairError(pair.candidate, best.error);
        if (better(error, pair.candidate, best.error, best.candidate)) best = {pair.candidate, {}, error};
    }
    return best;
}

}  // namespace

const std::array<Candidate, CandidateCount>& candidates() { return Candidates; }

void prepareCell(CellSource& cell, bool forPlain, bool forBlurred) {
    const PreviewColours& colours = previewColours();
    auto at = [](int x, int y) { return static_cast<std::size_t>(y * CellSide + x); };
    if (forPlain) {
        for (std::size_t p = 0; p < CellPixelCount; ++p) {
            const Lab lab = fastLabOf(cell.linear[p]);
            for (std::size_t i = 0; i < PreviewColourCount; ++i)
                cell.distance[i][p] = squaredDistance(lab, colours.fastLab[i]);
        }
        for (auto& plane : cell.distance)
            for (float& d : plane) d = std::sqrt(d);
    }
    if (!forBlurred) return;
    auto add = [](Linear& to, const Linear& value, float weight) {
        to.r += value.r * weight;
        to.g += value.g * weight;
        to.b += value.b * weight;
    };
    std::array<Linear, CellPixelCount> across{};
    for (int y = 0; y < CellSide; ++y)
        for (int x = 0; x < CellSide; ++x) {
            Linear sum{};
            if (x > 0) add(sum, cell.linear[at(x - 1, y)], 1);
            add(sum, cell.linear[at(x, y)], 2);
            if (x < CellSide - 1) add(sum, cell.linear[at(x + 1, y)], 1);
            across[at(x, y)] = sum;
        }
    for (int y = 0; y < CellSide; ++y)
        for (int x = 0; x < CellSide; ++x) {
            Linear sum{};
            if (y > 0) add(sum, across[at(x, y - 1)], 1);
            add(sum, across[at(x, y)], 2);
            if (y < CellSide - 1) add(sum, across[at(x, y + 1)], 1);
            const float share = 1.0f / static_cast<float>(weightSum(x) * weightSum(y));
            Linear mean{};
            add(mean, sum, share);
            const Lab lab = fastLabOf(mean);
            cell.blurred[at(x, y)] = lab;
            for (std::size_t i = 0; i < PreviewColourCount; ++i)
                cell.blurredDistance[i][at(x, y)] = squaredDistance(lab, colours.fastLab[i]);
        }
    for (auto& plane : cell.blurredDistance)
        for (float& d : plane) d = std::sqrt(d);
}

float plainError(int candidate, const CellSource& cell, float limit, CellBits* rows) {
    const Candidate& c = Candidates[static_cast<std::size_t>(candidate)];
    const auto& d0 = cell.distance[c.zero];
    const auto& d1 = cell.distance[c.one];
    LaneSums sum{};
    for (std::size_t y = 0; y < CellSide; ++y) {
        const std::size_t p = y * CellSide;
        for (std::size_t j = 0; j < Lanes; ++j) sum[j] += std::min(d0[p + j], d1[p + j]);
        if (total(sum) > limit) return total(sum);
        if (rows) {
            unsigned bits = 0;
            for (std::size_t x = 0; x < CellSide; ++x) bits = bits << 1 | static_cast<unsigned>(d1[p + x] < d0[p + x]);
            (*rows)[y] = static_cast<std::uint8_t>(bits);
        }
    }
    return total(sum);
}

CellChoice searchPlain(const CellSource& cell) {
    CellChoice best{0, {}, NoLimit};
    for (int n = 0; n < CandidateCount; ++n) {
        const float error = plainError(n, cell, best.error, nullptr);
        if (better(error, n, best.error, best.candidate)) best = {n, {}, error};
    }
    plainError(best.candidate, cell, NoLimit, &best.rows);
    return best;
}

float orderedError(int candidate, const CellSource& cell, float limit, CellBits* rows) {
    if (candidate < FirstPair) {
        if (rows) rows->fill(0);
        return singleBlurredError(candidate, cell);
    }
    const PairGeometry& g = pairGeometry()[static_cast<std::size_t>(candidate)];
    CellBits bits{};
    for (int y = 0; y < CellSide; ++y) {
        unsigned row = 0;
        for (int x = 0; x < CellSide; ++x) {
            const auto p = static_cast<std::size_t>(y * CellSide + x);
            const float t = dot(minus(cell.linear[p], g.start), g.direction) * g.inverseLength2;
            row = row << 1 | static_cast<unsigned>(t > Thresholds[p]);
        }
        bits[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(row);
    }
    if (rows) *rows = bits;
    return blurredError(candidate, bits, cell, limit);
}

CellChoice searchOrdered(const CellSource& cell) {
    CellChoice best = bestByBounds(
        cell, [&cell](int candidate, float limit) { return orderedError(candidate, cell, limit, nullptr); });
    orderedError(best.candidate, cell, NoLimit, &best.rows);
    return best;
}

// Floyd-Steinberg, pixels row by row, each left to right, cells in the same
// order: 7/16 of a pixel's error goes right, 3/16 below-left, 5/16 below,
// 1/16 below-right. The smallest of the usual kernels keeps the error near
// where it arose, which matters when the next cell may hold other colours.
// A cell is decided before the one on its right, so the share below-left of
// a pixel in the cell's first column goes below instead while the row below
// is still in the cell; from the cell's last row it goes into the cells
// below as usual. The target colour is clamped to the gamut, so the error
// of a colour no pair can show is not carried on without end. The pixels
// are chosen in linear light, where the mean of the dither is what the eye
// sees; the error compared is that of the cell seen from a distance.
float diffusedError(int candidate, const CellSource& cell, const std::array<Linear, CellPixelCount>& carried,
                    float limit, CellBits* rows, Spill* spill) {
    const Candidate& c = Candidates[static_cast<std::size_t>(candidate)];
    const PreviewColours& colours = previewColours();
    const Linear zero = colours.linear[c.zero], one = colours.linear[c.one];
    const Linear direction = minus(one, zero);
    const float inverseLength2 = c.zero == c.one ? 0.0f : 1.0f / dot(direction, direction);
    // Rows 0 to 7 of the cell plus the row below, columns -1 to 8.
    std::array<std::array<Linear, CellSide + 2>, CellSide + 1> e{};
    for (int y = 0; y < CellSide; ++y)
        for (int x = 0; x < CellSide; ++x)
            e[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + 1)] =
                carried[static_cast<std::size_t>(y * CellSide + x)];
    auto spread = [](Linear& to, const Linear& error, float share) {
        to.r += error.r * share;
        to.g += error.g * share;
        to.b += error.b * share;
    };
    const bool pair = candidate >= FirstPair;
    const PairGeometry& g = pairGeometry()[static_cast<std::size_t>(candidate)];
    float error = 0;
    CellBits bits{};
    for (int y = 0; y < CellSide; ++y) {
        unsigned row = 0;
        auto& here = e[static_cast<std::size_t>(y)];
        auto& next = e[static_cast<std::size_t>(y + 1)];
        for (int x = 0; x < CellSide; ++x) {
            const auto i = static_cast<std::size_t>(x + 1);
            const Linear& source = cell.linear[static_cast<std::size_t>(y * CellSide + x)];
            const Linear target{std::clamp(source.r + here[i].r, 0.0f, 1.0f),
                                std::clamp(source.g + here[i].g, 0.0f, 1.0f),
                                std::clamp(source.b + here[i].b, 0.0f, 1.0f)};
            // Nearer in linear light: past the middle of the line between the two.
            const bool isOne = dot(minus(target, zero), direction) * inverseLength2 > 0.5f;
            row = row << 1 | static_cast<unsigned>(isOne);
            const Linear left = minus(target, isOne ? one : zero);
            spread(here[i + 1], left, 7.0f / 16);
            if (x == 0 && y < CellSide - 1) {
                spread(next[i], left, 8.0f / 16);
            } else {
                spread(next[i - 1], left, 3.0f / 16);
                spread(next[i], left, 5.0f / 16);
            }
            spread(next[i + 1], left, 1.0f / 16);
        }
        bits[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(row);
        // A row's error is known once the row below it is: a pair that
        // cannot win stops here.
        if (pair && y > 0) {
            error += blurredRowError(g, bits, y - 1, cell);
            if (error > limit) return error;
        }
    }
    error = pair ? error + blurredRowError(g, bits, CellSide - 1, cell) : singleBlurredError(candidate, cell);
    if (rows) *rows = bits;
    if (spill) {
        // Column 8 of rows 1 to 7 also holds the below-right shares of the
        // rows above it: all of it belongs to the next cell.
        for (int y = 0; y < CellSide; ++y)
            spill->right[static_cast<std::size_t>(y)] = e[static_cast<std::size_t>(y)][CellSide + 1];
        spill->below = e[CellSide];
    }
    return error;
}

CellChoice searchDiffused(const CellSource& cell, const std::array<Linear, CellPixelCount>& carried, Spill& spill) {
    CellChoice best = bestByBounds(cell, [&cell, &carried](int candidate, float limit) {
        return diffusedError(candidate, cell, carried, limit, nullptr, nullptr);
    });
    diffusedError(best.candidate, cell, carried, NoLimit, &best.rows, &spill);
    return best;
}

}  // namespace blokaro
