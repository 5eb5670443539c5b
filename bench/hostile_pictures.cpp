// Writes the pictures of the decoders' budgets at full size into a folder,
// for bench/hostile.sh to time blokaro-cli on: bombs of every kind and a few
// large pictures within the budgets.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

#include "hostile_pictures.h"

using blokaro::test::Bytes;
namespace test = blokaro::test;

namespace {

// The stream is a temporary, so its destructor flushes and closes the file at the end of the
// statement, before the caller prints the size. An earlier file of the same name is replaced. The
// folder must already exist, since an output stream creates files but not folders.
void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bombs that fit in a fuzz input (16 KB), each after the zero byte that
// tells image_decoder_fuzz to take the rest as it is.
int writeSeeds(const std::string& folder) {
    // These are built up front as bytes, while main's table holds functions, for its pictures can
    // be large. The negative height of the second entry is BMP's way of saying that the top row
    // comes first. The GIFs named restore-previous pass 3, GIF's disposal code for bringing back
    // what a frame covered.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"bomb-bmp-header", test::bmpHeaderOnly(16384, 16384)},
        {"bomb-bmp-header-8192", test::bmpHeaderOnly(8192, -8192)},
        {"bomb-png-header", test::pngHeaderOnly(16384, 16384)},
        {"bomb-png-interlaced-header", test::pngHeaderOnly(8192, 8192, true)},
        {"bomb-jpeg-header", test::jpegHeaderOnly(16384, 16384)},
        {"bomb-jpeg-500-scans", test::manyScanJpeg(16384, 16384, 500, false)},
        {"bomb-jpeg-scans", test::manyScanJpeg(1024, 512, 300, false)},
        {"bomb-jpeg-colour-progressive", test::manyScanJpeg(16384, 16384, 6, true)},
        {"bomb-jpeg-sequential", test::arithmeticJpeg(16384, 8192)},
        {"bomb-gif-screen", test::gifOfTinyFrames(16384, 16384, 16, 0)},
        {"bomb-gif-screen-restore-previous", test::gifOfTinyFrames(16384, 16384, 16, 3)},
        {"bomb-gif-tiny-frames", test::gifOfTinyFrames(1024, 1024, 200, 3)},
        {"bomb-png-ztxt", test::pngWithTextChunks(10, 1'000'000)},
        {"bomb-png-trns-crc", test::withDamagedCrc(test::pngWithTransparency(), "tRNS")},
    };
    for (const auto& [name, bytes] : seeds) {
        // The braces make a list of one byte, zero, and the picture is appended behind it. Without
        // it the fuzz target would take the picture's own first byte as the one that tells how to
        // read the rest.
        Bytes seed{0};
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        write(folder + "/" + name, seed);
        // The size counts the leading zero byte: a picture of 54 bytes prints as 55.
        std::printf("%9zu %s\n", seed.size(), name.c_str());
    }
    return 0;
}

}  // namespace

// Usage: FOLDER [NAME...]: the pictures (or those of the names given);
// --seeds FOLDER: the fuzz seeds of fuzz/regressions/image_decoder_fuzz.
int main(int argc, char** argv) {
    // argv[1] is read right below, so a call without arguments must end here.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [NAME...] | --seeds FOLDER\n", argv[0]);
        return 2;
    }
    // With argc at 3, argv[2] is sure to exist. The pictures of the table below are not written in
    // this mode.
    if (std::string(argv[1]) == "--seeds" && argc == 3) return writeSeeds(argv[2]);
    const std::string folder = argv[1];
    // Nothing is built until the loop calls its function, so asking for one picture costs that one
    // alone. The file sizes say little about the decoded ones: 16384 x 16384 pixels take 2 GiB as
    // 16-bit RGBA (8 bytes each) but 32 MiB as a 1-bit palette.
    const std::vector<std::pair<std::string, std::function<Bytes()>>> pictures = {
        {"png-16384-one-colour.png", [] { return test::solidPng(16384, 16384, PNG_COLOR_TYPE_RGB, 8); }},
        {"png-16384-rgba16.png", [] { return test::solidPng(16384, 16384, PNG_COLOR_TYPE_RGBA, 16); }},
        {"png-16384-palette1.png", [] { return test::solidPng(16384, 16384, PNG_COLOR_TYPE_PALETTE, 1); }},
        {"png-8192-one-colour.png", [] { return test::solidPng(8192, 8192, PNG_COLOR_TYPE_RGB, 8); }},
        {"bmp-16384-header.bmp", [] { return test::bmpHeaderOnly(16384, 16384); }},
        {"png-16384-header.png", [] { return test::pngHeaderOnly(16384, 16384); }},
        {"jpeg-16384-header.jpg", [] { return test::jpegHeaderOnly(16384, 16384); }},
        {"gif-16384-header.gif",
         [] {
             Bytes gif = test::gifOfTinyFrames(16384, 16384, 1, 0);
             gif.resize(gif.size() - 4);  // cut in the frame's pixels
             return gif;
         }},
        {"jpeg-16384-500-scans.jpg", [] { return test::manyScanJpeg(16384, 16384, 500, false); }},
        {"jpeg-16384-694-scans.jpg", [] { return test::manyScanJpeg(16384, 16384, 694, false); }},
        {"jpeg-16384-colour-progressive.jpg", [] { return test::manyScanJpeg(16384, 16384, 6, true); }},
        {"jpeg-2048-694-scans-coded.jpg", [] { return test::manyScanJpeg(2048, 2048, 694, false, true); }},
        {"jpeg-1024-694-scans-coded.jpg", [] { return test::manyScanJpeg(1024, 1024, 694, false, true); }},
        {"jpeg-16384x8192-sequential.jpg", [] { return test::arithmeticJpeg(16384, 8192); }},
        {"png-16384x7936-palette1.png", [] { return test::solidPng(16384, 7936, PNG_COLOR_TYPE_PALETTE, 1); }},
        {"png-6688-rgba16.png", [] { return test::solidPng(6688, 6688, PNG_COLOR_TYPE_RGBA, 16); }},
        {"jpeg-16384-sequential.jpg", [] { return test::arithmeticJpeg(16384, 16384); }},
        {"png-100-ztxt.png", [] { return test::pngWithTextChunks(100, 8'000'000); }},
        {"png-990-ztxt.png", [] { return test::pngWithTextChunks(990, 8'000'000); }},
        {"gif-16384-tiny-frames.gif", [] { return test::gifOfTinyFrames(16384, 16384, 16, 0); }},
        {"gif-16384-tiny-frames-restore-previous.gif", [] { return test::gifOfTinyFrames(16384, 16384, 16, 3); }},
        {"gif-5000-tiny-frames-10000.gif", [] { return test::gifOfTinyFrames(5000, 5000, 10000, 3); }},
        {"gif-320x240-2000-solid-frames.gif", [] { return test::gifOfSolidFrames(320, 240, 2000); }},
        {"gif-1200-100-solid-frames.gif", [] { return test::gifOfSolidFrames(1200, 1200, 100); }},
        {"gif-320x240-2600-solid-frames.gif", [] { return test::gifOfSolidFrames(320, 240, 2600); }},
        {"gif-4096-100-solid-frames.gif", [] { return test::gifOfSolidFrames(4096, 4096, 100); }},
        {"gif-8192x4096-60-solid-frames.gif", [] { return test::gifOfSolidFrames(8192, 4096, 60); }},
        {"png-trns-crc.png", [] { return test::withDamagedCrc(test::pngWithTransparency(), "tRNS"); }},
    };
    // Further arguments: only the pictures of these names.
    const std::vector<std::string> only(argv + 2, argv + argc);
    for (const auto& [name, make] : pictures) {
        // An empty list lets each picture through. Otherwise the name must match whole, extension
        // included. The table drives the loop, so a name given twice still writes its picture
        // once, in the table's order.
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        // The bytes belong to this round of the loop and are freed before the next picture is
        // made, so two finished pictures are never held at once.
        const Bytes bytes = make();
        write(folder + "/" + name, bytes);
        std::printf("%9zu %s\n", bytes.size(), name.c_str());
    }
    return 0;
}
