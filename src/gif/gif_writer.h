#pragma once
// Writes one GIF stream onto a sink: the head (signature, logical screen
// descriptor, global colour table and, for an animation, the looping block),
// frames that each cover the whole screen, and the trailer.
#include <cstdint>
#include <optional>
#include <span>

#include "gif/byte_sink.h"
#include "gif/lzw_coder.h"
#include "result/result.h"

namespace blokaro {

struct GifColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct GifHeader {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // 1 to 256 colours; the table is filled up with black to a power of two.
    std::span<const GifColour> palette;
    // Bits a primary had in the source, 1 to 8, as the descriptor tells it.
    int colourResolution = 8;
    // An animation: GIF89a, looping for ever, each frame shown for this many
    // hundredths of a second. None: a still GIF87a image.
    std::optional<std::uint16_t> frameDelay;
};

class GifWriter {
public:
    explicit GifWriter(ByteSink& sink) : sink_(sink) {}

    Result<void> writeHead(const GifHeader& header);
    // width x height palette indices, row by row, each inside the colour
    // table (else Failed::Input and nothing written).
    Result<void> writeFrame(const std::uint8_t* indices);
    // In an animation, the frames written from now on show this many
    // hundredths of a second (a clip's frames each their own).
    void setFrameDelay(std::uint16_t delay) {
        if (frameDelay_) frameDelay_ = delay;
    }
    Result<void> writeTrailer();

private:
    ByteSink& sink_;
    LzwCoder coder_;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    int tableBits_ = 1;  // the colour table holds 2^tableBits_ entries
    std::optional<std::uint16_t> frameDelay_;
};

}  // namespace blokaro
