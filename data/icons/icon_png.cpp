// Draws the program's icon as a square PNG of the given size: the same
// picture as the scalable icon beside it, 4 x 4 cells of the 16 density
// levels in reading order, each drawn with its dither pattern.
//
// Usage: blokaro_icon_png SIZE OUTPUT.png   (SIZE a multiple of 16)
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/chunk.h"

namespace {

constexpr int Grid = 16;                         // pixels of the pattern grid on each side
constexpr unsigned char Paper[3] = {0, 0, 192};  // blue
constexpr unsigned char Ink[3] = {255, 255, 0};  // bright yellow

bool lit(int gridX, int gridY) {
    const int level = 4 * (gridY / 4) + gridX / 4;
    return (blokaro::DensityPatterns[gridY % 4][level] >> (3 - gridX % 4) & 1) != 0;
}

bool writePng(const char* path, int size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> row(static_cast<std::size_t>(size) * 3);
    bool ok = info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const unsigned char* colour = lit(x * Grid / size, y * Grid / size) ? Ink : Paper;
                for (int c = 0; c < 3; ++c) row[static_cast<std::size_t>(x * 3 + c)] = colour[c];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: blokaro_icon_png SIZE OUTPUT.png\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < Grid || size % Grid != 0) {
        std::fputs("blokaro_icon_png: SIZE must be a multiple of 16\n", stderr);
        return 2;
    }
    if (!writePng(argv[2], size)) {
        std::fputs("blokaro_icon_png: cannot write the icon\n", stderr);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
