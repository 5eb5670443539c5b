#pragma once
// What the video helper (blokaro-video) writes on its standard output for
// the program that started it, and the limits both sides keep. All lines are
// ASCII ending in a newline, at most MaxProtocolLine bytes:
//
//   blokaro-video 1                        first, always
//   clip FORMAT CODEC LENGTH               the clip opened: "clip MP4 h264 10000000",
//                                          LENGTH the microseconds of the part
//                                          chosen as the clip declares them
//                                          (0: not known)
//   frame WIDTH HEIGHT START DURATION      a frame: its size as shown (sample
//                                          aspect and rotation applied), its
//                                          time in microseconds from the
//                                          chosen start and how long it shows;
//                                          then WIDTH x HEIGHT x 3 bytes of
//                                          8-bit RGB, row by row, top first
//   frame WIDTH HEIGHT START DURATION OFFSET
//                                          with --slots=S (the reader's shared
//                                          memory file on fd 3, the read end of
//                                          its release pipe on fd 4): the pixels
//                                          at OFFSET in that file instead, or
//                                          in the pipe as above for -1. The
//                                          reader writes a byte on the release
//                                          pipe for each frame of the file it
//                                          is done with, in order; the helper
//                                          has at most S of them unreleased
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
