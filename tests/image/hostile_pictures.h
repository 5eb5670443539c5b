#pragma once
// Pictures that claim much and hold little, made in memory for the tests of
// the decoders' budgets, the benchmarks and the fuzz seeds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture_encoders.h"

namespace blokaro::test {

// The file and info headers of a 24-bit BMP and no pixels: 54 bytes.
Bytes bmpHeaderOnly(std::int32_t width, std::int32_t height);
// A baseline colour JPEG up to the header of its first scan.
Bytes jpegHeaderOnly(std::uint16_t width, std::uint16_t height);
// A progressive arithmetic-coded JPEG of scans scans (at most 694 grey,
// 2080 colour) of width x height: coded whole, or only for 16 x 16 pixels
// and the rest of each scan left to decode from nothing.
Bytes manyScanJpeg(std::uint16_t width, std::uint16_t height, int scans, bool colour, bool codedWhole = false);
// A sequential arithmetic-coded colour JPEG that claims width x height,
// coded for 16 x 16 pixels: every block past them decodes as zeros.
Bytes arithmeticJpeg(std::uint16_t width, std::uint16_t height);
// One colour, written row by row (libpng's colour type and bit depth).
Bytes solidPng(int width, int height, int colourType, int bitDepth);
// A 1 x 1 PNG with count zTXt chunks, each inflating to textBytes bytes.
Bytes pngWithTextChunks(int count, std::size_t textBytes);
// A palette PNG of two pixels, the second one clear through tRNS.
Bytes pngWithTransparency();
// The CRC of the first chunk of that type, one bit flipped.
Bytes withDamagedCrc(Bytes png, const std::string& type);
// width x height screen, frames 1 x 1 pixels at the top left, each with the disposal (0-3).
Bytes gifOfTinyFrames(int width, int height, int frames, int disposal);
// width x height screen, frames as large, each of one colour (red and blue
// by turns) and LZW-coded as tightly as the code allows: the most pixels a
// byte of GIF can make.
Bytes gifOfSolidFrames(int width, int height, int frames);

}  // namespace blokaro::test
