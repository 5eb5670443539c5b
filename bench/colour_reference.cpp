/*
 * Turns a linear picture into a colour screen in two passes. The first encodes the pixels as sRGB
 * and replaces each with its nearest preview colour, pushing the error on to pixels not yet
 * visited, which fixes the scan order. The second works on those chosen colours alone: for each 8
 * x 8 cell it settles brightness, then the two colours, then the bits, each step depending on the
 * one before.
 */
#include "colour_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colour/colour_space.h"

namespace blokaro::bench {

namespace {

// Kept as floats because spread errors make fractions and can push a channel below 0 or above 255.
struct Srgb {
    float r = 0, g = 0, b = 0;  // 0 to 255
};

// Out-of-range input is clamped first; linear 0.5 comes out at about 188.
float srgbOf(float linear) {
    const double c = std::clamp(static_cast<double>(linear), 0.0, 1.0);
    return static_cast<float>(255 * (c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055));
}

float distance2(const Srgb& x, const Rgb& y) {
    const float dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b;
    return dr * dr + dg * dg + db * db;
}

// The strict comparison leaves a tie with the lower index.
int nearestPreviewColour(const Srgb& c) {
    int best = 0;
    for (int i = 1; i < PreviewColourCount; ++i)
        if (distance2(c, previewColour(i)) < distance2(c, previewColour(best))) best = i;
    return best;
}

// Folds the bright indices 8 to 14 onto colours 1 to 7, so 8 becomes 1 and 14 becomes 7; black
// stays 0.
constexpr int colourNumber(int index) { return index > 7 ? index - 7 : index; }

}  // namespace

void referenceScreen(const LinearFrame& source, ScreenImage& screen) {
    constexpr int W = LinearFrame::Width, H = LinearFrame::Height;
    std::vector<Srgb> picture(static_cast<std::size_t>(W) * H);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = {srgbOf(source.pixels[i].r), srgbOf(source.pixels[i].g), srgbOf(source.pixels[i].b)};
    std::vector<int> dithered(picture.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto i = static_cast<std::size_t>(y * W + x);
            const int chosen = nearestPreviewColour(picture[i]);
            dithered[i] = chosen;
            const Rgb c = previewColour(chosen);
            const Srgb e{picture[i].r - c.r, picture[i].g - c.g, picture[i].b - c.b};
            auto spread = [&](int dx, int dy, float share) {
                // Shares that would fall off the left, right or bottom edge are dropped. The top
                // needs no test, since dy is 0 or 1.
                if (x + dx < 0 || x + dx >= W || y + dy >= H) return;
                Srgb& p = picture[static_cast<std::size_t>((y + dy) * W + x + dx)];
                p.r += e.r * share;
                p.g += e.g * share;
                p.b += e.b * share;
            };
            spread(1, 0, 7.0f / 16);
            spread(-1, 1, 3.0f / 16);
            spread(0, 1, 5.0f / 16);
            spread(1, 1, 1.0f / 16);
        }
    for (int row = 0; row < H / 8; ++row)
        for (int column = 0; column < W / 8; ++column) {
            int brightVotes = 0, normalVotes = 0;
            std::array<int, 8> count{};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int c = dithered[static_cast<std::size_t>((row * 8 + y) * W + column * 8 + x)];
                    if (c > 7) ++brightVotes;
                    if (c >= 1 && c <= 7) ++normalVotes;
                    ++count[static_cast<std::size_t>(colourNumber(c))];
                }
            // Black votes for neither side and a tie means normal: 20 bright, 20 normal and 24
            // black pixels give a normal cell.
            const bool bright = brightVotes > normalVotes;
            int first = 0, second = -1;
            for (int c = 1; c < 8; ++c)
                if (count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(first)]) first = c;
            // This scan starts at 0 because black may be the runner-up. The count test keeps out
            // colours the cell does not contain.
            for (int c = 0; c < 8; ++c)
                if (c != first && count[static_cast<std::size_t>(c)] > 0 &&
                    (second < 0 || count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(second)]))
                    second = c;
            // A cell of one colour gets it as both ink and paper; the distances are then equal and
            // all its bits are 0.
            if (second < 0) second = first;
            // The higher number is the ink: bright with colours 6 and 1 gives 0x40 | 1 << 3 | 6 =
            // 0x4E.
            const int ink = std::max(first, second), paper = std::min(first, second);
            screen[attributeOffset(row, column)] = static_cast<std::uint8_t>((bright ? 0x40 : 0) | paper << 3 | ink);
            const Rgb inkColour = displayPalette(ink, bright), paperColour = displayPalette(paper, bright);
            for (int y = 0; y < 8; ++y) {
                unsigned bits = 0;
                for (int x = 0; x < 8; ++x) {
                    const Rgb c = previewColour(dithered[static_cast<std::size_t>((row * 8 + y) * W + column * 8 + x)]);
                    const Srgb pixel{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
                    // Shifting left puts the leftmost pixel in bit 7. A pixel equally far from
                    // both colours becomes paper.
                    bits =
                        bits << 1 | static_cast<unsigned>(distance2(pixel, inkColour) < distance2(pixel, paperColour));
                }
                screen[lineOffset(row * 8 + y) + static_cast<std::size_t>(column)] = static_cast<std::uint8_t>(bits);
            }
        }
}

}  // namespace blokaro::bench
