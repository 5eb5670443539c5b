// Writes the clip decoder's seeds into the folder given: small clips of each
// codec and container the tests use, and a cut one, each after the byte
// that clip_decoder_fuzz reads its choices from.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clip_encoder.h"
#include "picture_encoders.h"

// Returns 2 for a wrong argument count and 1 when a clip cannot be encoded. Each row of the table
// becomes three files: plain, ".chosen" and "cut-".
int main(int argc, char** argv) {
    using namespace blokaro;
    using namespace blokaro::test;
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    struct Seed {
        const char* name;
        ClipCodec codec;
        const char* container;
        int rotation;
    };
    const Seed seeds[] = {
        {"ffv1.mkv", ClipCodec::Ffv1, "matroska", 0},
        {"mpeg4.avi", ClipCodec::Mpeg4, "avi", 0},
        {"mpeg4-turned.mp4", ClipCodec::Mpeg4, "mp4", 90},
        {"h264.mp4", ClipCodec::H264, "mp4", 0},
    };
    for (const Seed& seed : seeds) {
        ClipRecipe recipe;
        recipe.codec = seed.codec;
        recipe.container = seed.container;
        recipe.rotation = seed.rotation;
        // Three frames stay below the sixteen at which clip_decoder_fuzz stops, so a whole clip
        // can be decoded to its end.
        for (std::uint32_t i = 0; i < 3; ++i) recipe.frames.push_back(noisyPicture(32, 16, i + 5));
        // Each round reuses this name and removes the file at its end, so no clip without a choice
        // byte stays among the seeds.
        const std::string clip = folder + "/clip.tmp";
        if (!writeClip(recipe, clip)) return 1;
        std::ifstream in(clip, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Zero leaves the choices at their defaults. 0x17 has its low three bits set, which asks
        // for 1 + 1 = 2 frames a second, a start of 0.05 and a duration of 0.2.
        for (const char pick : {'\0', '\x17'}) {
            std::ofstream out(folder + "/" + seed.name + (pick == 0 ? "" : ".chosen"), std::ios::binary);
            out.put(pick);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::ofstream cut(folder + "/cut-" + seed.name, std::ios::binary);
        cut.put('\0');
        // Keeping two thirds, 600 bytes of 900, makes the data end early.
        cut.write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 2 / 3));
        std::remove(clip.c_str());
    }
    return 0;
}
