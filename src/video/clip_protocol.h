#pragma once
// What the video helper (blokaro-video) writes on its standard output for
// the program that started it, and the limits both sides keep. All lines are
// ASCII ending in a newline, at most MaxProtocolLine bytes:
//
//   blokaro-video 1                        first, always
//   clip FORMAT CODEC                      the clip opened: "clip MP4 h264"
//   frame WIDTH HEIGHT START DURATION      a frame: its size as shown (sample
//                                          aspect and rotation applied), its
//                                          time in microseconds from the
//                                          chosen start and how long it shows;
//                                          then WIDTH x HEIGHT x 3 bytes of
//                                          8-bit RGB, row by row, top first
//   end                                    every frame given; exit status 0
//   error REASON                           the clip failed, REASON the
//                                          decoder's words; exit status 1
//
// Anything else (a helper that stops without "end" or "error", a line out of
// order, a size past the limits) is the helper's failure, which the reader
// reports for that clip alone.
#include <cstddef>
#include <cstdint>

namespace blokaro::video {

inline constexpr const char* ProtocolGreeting = "blokaro-video 1";
inline constexpr std::size_t MaxProtocolLine = 4096;
// The side a frame may have, as for a picture.
inline constexpr int MaxClipSide = 16384;
// The frames an import takes from one clip, as from one GIF.
inline constexpr std::size_t MaxClipFrames = 10000;
// Decoder threads at most: each holds a frame in progress, so memory stays
// bounded on a machine of many cores.
inline constexpr int MaxDecoderThreads = 8;

}  // namespace blokaro::video
