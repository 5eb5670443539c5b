// The cell search against plain exhaustive searches written here.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "colour/cell_search.h"

namespace blokaro {
namespace {

// Compares the cell searches with slower calculations that are easy to follow. Random cells come
// from generators with fixed seeds, have their linear colours filled in, and go through
// prepareCell before any search sees them. The plain search is held against a separate search over
// the preview colours, and then the plain, ordered and diffused searches are held against their
// own error functions run over the full candidate list. Cells made of exactly two palette colours
// finally check that the chosen pair and its bit pattern come back unchanged.
Linear linearOfPreview(int index) {
    const Rgb c = previewColour(index);
    return {linearOf(c.r), linearOf(c.g), linearOf(c.b)};
}

// Takes the root of the squared Lab distance, using labOf and not fastLabOf, so the reference does
// not share the approximation of the search it checks.
double deltaE(const Linear& x, const Linear& y) {
    return std::sqrt(static_cast<double>(squaredDistance(labOf(x), labOf(y))));
}

// Every brightness, ink and paper, each pixel the nearer colour, in double
// precision: the cost of the best pair and of the best other colour set.
struct Exhaustive {
    std::set<int> colours;  // preview indices
    double error = 0;
    double runnerUp = 0;  // the least error of any other set of colours
};

// Tries 2 * 8 * 8 = 128 combinations and records the colours that pixels really took, not the pair
// offered. A pair with one colour unused therefore counts as the same set as the single colour.
Exhaustive exhaustivePlain(const CellSource& cell) {
    std::vector<std::pair<double, std::set<int>>> all;
    for (int bright = 0; bright < 2; ++bright)
        for (int ink = 0; ink < 8; ++ink)
            for (int paper = 0; paper < 8; ++paper) {
                const int a = previewColourIndex(ink, bright == 1), b = previewColourIndex(paper, bright == 1);
                double error = 0;
                std::set<int> used;
                for (const Linear& p : cell.linear) {
                    const double da = deltaE(p, linearOfPreview(a)), db = deltaE(p, linearOfPreview(b));
                    error += std::min(da, db);
                    // An equal distance goes to the ink, which also puts a single colour in the
                    // set when ink and paper are the same.
                    used.insert(da <= db ? a : b);
                }
                all.push_back({error, used});
            }
    // Pairs sort by error first, so the best entry is at the front and the next different set
    // found is the runner-up.
    std::sort(all.begin(), all.end());
    // The runner-up error starts at 1e30, which stays if no other set turns up and then reads as a
    // very wide lead.
    Exhaustive best{all[0].second, all[0].first, 1e30};
    // Entries with the winning set are passed over because the same result appears more than once,
    // for example with ink and paper exchanged. Counting those would make the lead zero.
    for (const auto& [error, used] : all)
        if (used != best.colours) {
            best.runnerUp = error;
            break;
        }
    return best;
}

// Reads the colours back from the bits, leftmost pixel in the highest bit. A row of 0x80 shows
// c.one at x = 0 and c.zero in the other seven places. Only colours in use are returned, to match
// the sets of exhaustivePlain.
std::set<int> coloursShown(const CellChoice& choice) {
    const Candidate& c = candidates()[static_cast<std::size_t>(choice.candidate)];
    std::set<int> shown;
    for (const std::uint8_t row : choice.rows)
        for (int x = 0; x < 8; ++x) shown.insert((row >> (7 - x)) & 1 ? c.one : c.zero);
    return shown;
}

// Cells of up to three colours from anywhere in the gamut, in random places.
std::vector<CellSource> threeColourCells(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> channel(0, 1);
    std::vector<CellSource> cells(static_cast<std::size_t>(count));
    for (CellSource& cell : cells) {
        const Linear colours[3] = {{channel(random), channel(random), channel(random)},
                                   {channel(random), channel(random), channel(random)},
                                   {channel(random), channel(random), channel(random)}};
        for (Linear& p : cell.linear) p = colours[random() % 3];
        // Has to follow the loop that fills in the pixels, since it prepares the cell from them.
        prepareCell(cell);
    }
    return cells;
}

TEST(CellSearch, CandidatesAreEveryPairAndColourOfEachBrightnessOnce) {
    // What a candidate shows: its colours (black is one colour at both brightnesses).
    std::set<std::set<int>> seen;
    for (const Candidate& c : candidates()) {
        EXPECT_LE(c.zero, c.one);
        // A set drops the repeat when zero and one are equal, so a single colour becomes a set of
        // one. insert reports false if an earlier candidate already showed the same colours.
        EXPECT_TRUE(seen.insert({c.zero, c.one}).second);
        // Colour indices above 7 are the bright ones. Index 0 is left out because black belongs to
        // both brightnesses and says nothing about the flag.
        for (const int i : {c.zero, c.one})
            if (i != 0) {
                EXPECT_EQ(i > 7, c.bright);
            }
    }
    // 8 + 7 single colours, 28 pairs at each brightness.
    EXPECT_EQ(seen.size(), 71u);
}

TEST(CellSearch, PlainSearchPicksThePairOfAnExhaustiveSearch) {
    int compared = 0;
    for (const CellSource& cell : threeColourCells(21, 300)) {
        const Exhaustive reference = exhaustivePlain(cell);
        const CellChoice choice = searchPlain(cell);
        // fastLabOf is within 0.01 of labOf a pixel: pairs closer than that may go either way.
        if (reference.runnerUp - reference.error > 64 * 0.05) {
            // The lead asked for is 64 * 0.05 = 3.2 over the cell. An error of 0.01 a pixel moves
            // each of two sums by at most 0.64, so it cannot turn such a lead around.
            EXPECT_EQ(coloursShown(choice), reference.colours);
            ++compared;
        }
    }
    // Makes sure the margin does not skip so many of the 300 cells that the comparison means
    // little.
    EXPECT_GT(compared, 250);
}

// The pruned searches give exactly what trying every candidate in full gives.
TEST(CellSearch, PruningNeverLosesTheWinner) {
    std::mt19937 random(7);
    std::normal_distribution<float> carriedError(0, 0.15f);
    std::vector<CellSource> cells = threeColourCells(5, 150);
    // Smooth gradients and noise too.
    for (int n = 0; n < 150; ++n) {
        CellSource cell;
        // Odd n gives a gradient, red growing across to r0 and green growing down to g0 with blue
        // fixed at 0.3. Even n gives independent random channels and ignores both values.
        const float r0 = static_cast<float>(random() % 100) / 100, g0 = static_cast<float>(random() % 100) / 100;
        for (int p = 0; p < 64; ++p)
            cell.linear[static_cast<std::size_t>(p)] =
                n % 2 ? Linear{r0 * static_cast<float>(p % 8) / 7, g0 * static_cast<float>(p / 8) / 7, 0.3f}
                      : Linear{static_cast<float>(random() % 256) / 255, static_cast<float>(random() % 256) / 255,
                               static_cast<float>(random() % 256) / 255};
        prepareCell(cell);
        cells.push_back(cell);
    }
    // Runs an error function over the candidates in number order. The strict comparison keeps the
    // lowest number on a tie, and a search must settle ties the same way because the candidate
    // numbers are compared below.
    auto argmin = [](auto errorOf) {
        int best = 0;
        float bestError = NoLimit;
        for (int n = 0; n < CandidateCount; ++n) {
            const float error = errorOf(n);
            if (error < bestError) best = n, bestError = error;
        }
        return std::pair{best, bestError};
    };
    for (const CellSource& cell : cells) {
        // NoLimit keeps the error function from stopping early, and the null pointer means that no
        // rows are wanted.
        const auto plain = argmin([&](int n) { return plainError(n, cell, NoLimit, nullptr); });
        const CellChoice plainChoice = searchPlain(cell);
        EXPECT_EQ(plainChoice.candidate, plain.first);
        // The errors are compared for exact equality, so a search has to reach the very same float
        // as the full calculation, not one close to it.
        EXPECT_EQ(plainChoice.error, plain.second);

        const auto ordered = argmin([&](int n) { return orderedError(n, cell, NoLimit, nullptr); });
        const CellChoice orderedChoice = searchOrdered(cell);
        EXPECT_EQ(orderedChoice.candidate, ordered.first);
        EXPECT_EQ(orderedChoice.error, ordered.second);

        std::array<Linear, CellPixelCount> carried{};
        // Gives each pixel its own incoming error, so the diffused search is also tried with
        // values pushed outside the 0 to 1 range.
        for (Linear& e : carried) e = {carriedError(random), carriedError(random), carriedError(random)};
        const auto diffused = argmin([&](int n) { return diffusedError(n, cell, carried, NoLimit, nullptr, nullptr); });
        Spill spill;
        const CellChoice diffusedChoice = searchDiffused(cell, carried, spill);
        EXPECT_EQ(diffusedChoice.candidate, diffused.first);
        EXPECT_EQ(diffusedChoice.error, diffused.second);
    }
}

TEST(CellSearch, TwoPaletteColoursConvertExactlyInEveryMode) {
    std::mt19937 random(3);
    for (int n = 0; n < 200; ++n) {
        const bool bright = n % 2;
        // Adding 1 to 7 modulo 8 can never return to the ink, so the two colours always differ:
        // ink 6 with a draw of 3 gives (6 + 1 + 3) % 8 = 2.
        const int ink = static_cast<int>(random() % 8), paper = (ink + 1 + static_cast<int>(random() % 7)) % 8;
        const int a = previewColourIndex(ink, bright), b = previewColourIndex(paper, bright);
        CellSource cell;
        CellBits pattern{};
        for (int p = 0; p < 64; ++p) {
            const bool one = random() % 2;
            cell.linear[static_cast<std::size_t>(p)] = linearOfPreview(one ? b : a);
            // A set bit stands for the paper colour b. Pixel 10 is in row 1 at x = 2, which is bit
            // 5.
            pattern[static_cast<std::size_t>(p / 8)] |= static_cast<std::uint8_t>(one << (7 - p % 8));
        }
        prepareCell(cell);
        const std::array<Linear, CellPixelCount> noError{};
        Spill spill;
        for (const CellChoice& choice :
             {searchPlain(cell), searchOrdered(cell), searchDiffused(cell, noError, spill)}) {
            const Candidate& c = candidates()[static_cast<std::size_t>(choice.candidate)];
            ASSERT_EQ((std::set<int>{c.zero, c.one}), (std::set<int>{a, b})) << n;
            // Candidates hold the lower index as zero, so c.one may be either colour. With ink 5
            // and paper 2 it is the ink, and the expected rows are then the pattern inverted, 0x0F
            // becoming 0xF0.
            for (int y = 0; y < 8; ++y)
                EXPECT_EQ(choice.rows[static_cast<std::size_t>(y)], c.one == b
                                                                        ? pattern[static_cast<std::size_t>(y)]
                                                                        : 0xFF ^ pattern[static_cast<std::size_t>(y)]);
        }
        // Nothing is left over to pass on.
        for (const Linear& e : spill.right) EXPECT_EQ(e.r * e.r + e.g * e.g + e.b * e.b, 0.0f);
    }
}

}  // namespace
}  // namespace blokaro
