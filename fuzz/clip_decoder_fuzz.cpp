// Feeds arbitrary bytes to the video helper's decoding, as a clip file in
// memory: FFmpeg's probe picks the container, and each frame is converted
// to RGB, turned and chosen by time as for an import. The first byte picks
// the part and rate asked for; a clip stops after a few frames.
#include <cstddef>
#include <cstdint>
#include <span>

#include "video/clip_decoder.h"

namespace {

using namespace blokaro;

class FewFrames final : public video::ClipOutput {
public:
    Result<void> opened(const video::ClipInfo&) override { return {}; }
    Result<void> frame(const video::ClipFrame& frame) override {
        // Every byte is read, so a short buffer shows.
        unsigned sum = 0;
        for (const std::uint8_t byte : frame.rgb) sum += byte;
        checksum_ += sum;
        if (++frames_ == 16) return Failure{Failed::Writing, 0, {}};
        return {};
    }

private:
    int frames_ = 0;
    unsigned checksum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    video::quietDecoderLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    video::ClipChoice choice;
    const std::uint8_t pick = data[0];
    if ((pick & 1) != 0) choice.fps = 1 + (pick >> 4);
    if ((pick & 2) != 0) choice.start = 0.05 * ((pick >> 2) & 3);
    if ((pick & 4) != 0) choice.duration = 0.2;
    FewFrames output;
    (void)video::decodeClipBytes(std::span<const std::uint8_t>(data + 1, size - 1), choice, output);
    return 0;
}
