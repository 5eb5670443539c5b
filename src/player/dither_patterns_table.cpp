// Writes the players' table of the dither patterns as Z80 source, from the
// one definition the pictures use (model/chunk.h), so that a frame drawn on
// the Spectrum is the frame to-screen expands. Run at build time; the
// players include what it writes, and it is installed beside them.
#include <cstdio>

#include "model/chunk.h"

int main() {
    std::printf(
        "; The dither pattern of each level, line by line (16 levels a line); bit 3\n"
        "; is the leftmost pixel. Written at build time from the patterns that\n"
        "; blokaro-cli to-screen draws with.\n");
    for (const auto& line : blokaro::DensityPatterns) {
        std::printf("        db ");
        for (int level = 0; level < 16; ++level) std::printf(level == 0 ? "%d" : ",%d", line[level]);
        std::printf("\n");
    }
    return std::ferror(stdout) != 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
