#include "gif/gif_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace blokaro {

namespace {

constexpr std::uint8_t GlobalColourTableFlag = 0x80;
constexpr std::uint8_t ExtensionIntroducer = 0x21;
constexpr std::uint8_t GraphicControlLabel = 0xF9;
constexpr std::uint8_t ImageSeparator = 0x2C;
constexpr std::uint8_t Trailer = 0x3B;

// Application extension that makes a viewer loop the animation for ever.
// clang-format off
constexpr std::array<std::uint8_t, 19> LoopingBlock = {
    ExtensionIntroducer, 0xFF, 0x0B,  // application extension, 11 bytes of name
    'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
    0x03,        // sub-block size
    0x01,        // a loop count follows
    0x00, 0x00,  // loop count 0, low byte first: for ever
    0x00,        // block terminator
};
// clang-format on

void putWord(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

Result<void> GifWriter::writeHead(const GifHeader& header) {
    width_ = header.width;
    height_ = header.height;
    frameDelay_ = header.frameDelay;
    const auto colours = static_cast<unsigned>(std::clamp<std::size_t>(header.palette.size(), 1, 256));
    tableBits_ = std::max(1, static_cast<int>(std::bit_width(colours - 1)));

    const char* signature = frameDelay_ ? "GIF89a" : "GIF87a";
    std::vector<std::uint8_t> bytes(signature, signature + 6);
    putWord(bytes, width_);
    putWord(bytes, height_);
    const auto resolution = static_cast<unsigned>(std::clamp(header.colourResolution, 1, 8) - 1);
    const auto sizeBits = static_cast<unsigned>(tableBits_ - 1);
    bytes.push_back(static_cast<std::uint8_t>(GlobalColourTableFlag | resolution << 4 | sizeBits));
    bytes.push_back(0);  // background colour index
    bytes.push_back(0);  // pixel aspect ratio: not given
    for (std::size_t i = 0; i < (std::size_t{1} << tableBits_); ++i) {
        const GifColour colour = i < header.palette.size() ? header.palette[i] : GifColour{};
        bytes.insert(bytes.end(), {colour.red, colour.green, colour.blue});
    }
    if (frameDelay_) bytes.insert(bytes.end(), LoopingBlock.begin(), LoopingBlock.end());
    return sink_.write(bytes.data(), bytes.size());
}

Result<void> GifWriter::writeFrame(const std::uint8_t* indices) {
    const std::size_t count = std::size_t{width_} * height_;
    unsigned seen = 0;
    for (std::size_t i = 0; i < count; ++i) seen |= indices[i];
    // The table's size is a power of two, so every index is inside it when their OR is.
    if ((seen >> tableBits_) != 0) return Failure{Failed::Input, 0, "a palette index beyond the colour table"};

    std::vector<std::uint8_t> bytes;
    if (frameDelay_) {
        // 4 bytes: no disposal method, no user input and no transparent colour; the delay.
        bytes = {ExtensionIntroducer, GraphicControlLabel, 0x04, 0x00};
        putWord(bytes, *frameDelay_);
        bytes.insert(bytes.end(), {0x00, 0x00});  // transparent index, block terminator
    }
    bytes.push_back(ImageSeparator);
    putWord(bytes, 0);  // left
    putWord(bytes, 0);  // top
    putWord(bytes, width_);
    putWord(bytes, height_);
    bytes.push_back(0);  // no local colour table, not interlaced
    // Code sizes below 2 are not valid GIF.
    const int minCodeSize = std::max(tableBits_, 2);
    bytes.push_back(static_cast<std::uint8_t>(minCodeSize));
    if (Result<void> written = sink_.write(bytes.data(), bytes.size()); !written) return written;
    return coder_.code(indices, count, minCodeSize, sink_);
}

Result<void> GifWriter::writeTrailer() { return sink_.write(&Trailer, 1); }

}  // namespace blokaro
