/*
 * Makes looping test animations as chunk images, placing the moving shape from the frame index
 * alone. One function draws grey pictures and has a converter dither them, while the other writes
 * the chunk bytes directly, two 4-bit levels in each.
 */
#include "disc_animation.h"

#include <algorithm>
#include <cmath>

#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"

namespace blokaro::test {

std::vector<ChunkImage> discAnimation(std::size_t count, Dither dither) {
    PictureToChunk converter(ChunkingOptions{.dither = dither});
    std::vector<ChunkImage> frames(count);
    for (std::size_t f = 0; f < count; ++f) {
        RgbaImage image = solidImage(256, 192, 0, 0, 0);
        // Across and back once in the frames, so that the loop is smooth.
        const double turn = 2.0 * 3.14159265358979 * static_cast<double>(f) / static_cast<double>(count);
        // The centre runs from x 38 to 218 and back, y between 56 and 136, so the radius 28 disc
        // stays inside the picture.
        const double cx = 128 - 90 * std::cos(turn), cy = 96 + 40 * std::sin(turn);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                std::uint8_t* p = image.row(y) + 4 * x;
                const double r = std::hypot(x - cx, y - cy);
                const double light = r < 28 ? 255 - 3 * r : 30 + 0.7 * x;
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::clamp(light, 0.0, 255.0));
            }
        converter.convert(image, frames[f]);
    }
    return frames;
}

std::vector<ChunkImage> stripedBlockAnimation(std::size_t count, std::size_t width, std::size_t height) {
    constexpr auto Columns = static_cast<std::size_t>(ChunkByteColumns);
    std::vector<ChunkImage> frames(count);
    // A height above ChunkRows, or a width above Columns below, would wrap these unsigned
    // subtractions.
    const std::size_t top = (static_cast<std::size_t>(ChunkRows) - height) / 2;
    // At least 1, as a count of 1 would otherwise divide by zero.
    const std::size_t half = std::max<std::size_t>(1, count / 2);
    const auto level = [](std::size_t v) { return static_cast<std::uint8_t>(v % 16); };
    for (std::size_t f = 0; f < count; ++f) {
        // Five frames give 0, 1, 2, 2, 1.
        const std::size_t along = f <= half ? f : count - f;
        const std::size_t left = along * (Columns - width) / half;
        for (std::size_t i = 0; i < ChunkImageSize; ++i) {
            const std::size_t x = i % Columns, y = i / Columns;
            if (x >= left && x < left + width && y >= top && y < top + height) {
                const std::size_t u = x - left, v = y - top;
                // If the block moves d columns in a frame, u here drops by d, so the levels shift
                // by 3 - d and 5 - d modulo 16, never both zero.
                frames[f][i] = static_cast<std::uint8_t>(level(u + v + 3 * f) | level(u + 2 * v + 5 * f) << 4);
            } else {
                frames[f][i] = static_cast<std::uint8_t>(level(x / 2) | level(x / 2) << 4);
            }
        }
    }
    return frames;
}

}  // namespace blokaro::test
