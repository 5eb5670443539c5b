#pragma once
// Clips of known frames written by FFmpeg's own encoders and muxers, for the
// tests and the benchmarks: lossless FFV1 (bgr0, as ffmpeg stores PNG
// frames), lossy MPEG-4 part 2, H.264 or VP8 (for WebM), with the times, pixel aspect,
// rotation and extra streams a test asks for.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/rgba_image.h"

namespace blokaro::test {

enum class ClipCodec { Ffv1, Mpeg4, H264, Vp8 };

struct ClipRecipe {
    ClipCodec codec = ClipCodec::Ffv1;
    std::string container = "matroska";  // FFmpeg's muxer name: matroska, webm, avi, mp4, mov
    std::vector<RgbaImage> frames;       // all of one size
    // Or, for a long clip, count frames painted one at a time.
    int count = 0;
    std::function<void(int index, RgbaImage& frame)> paint;
    // Each frame's time in milliseconds (in AVI multiples of 100); empty:
    // one every 100 ms.
    std::vector<std::int64_t> times;
    std::int64_t lastDuration = 100;   // milliseconds the last frame shows
    int rotation = 0;                  // clockwise degrees the player turns it
    int aspectNum = 1, aspectDen = 1;  // the pixels' aspect
    bool withAudio = false;            // a PCM audio stream beside
    int crf = 12;                      // H.264's constant rate factor (23: x264's default)
};

// Writes the clip to path; false (with a gtest failure) when FFmpeg refuses.
bool writeClip(const ClipRecipe& recipe, const std::string& path);
// A Matroska file with one PCM audio stream and no video.
bool writeAudioOnly(const std::string& path);

}  // namespace blokaro::test
