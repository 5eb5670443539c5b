#include "gif/gif_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace blokaro {

GifWriter::GifWriter(SinkOpener openSink, TableAllocator& allocator)
    : openSink_(std::move(openSink)), allocator_(allocator), encoder_(output_, allocator) {}

GifWriter::~GifWriter() { releaseStream(); }

void GifWriter::releaseStream() noexcept {
    encoder_.releaseTables();
    colourTable_.release();
    output_.attach(nullptr);
    sink_.reset();  // a file sink closes its file on destruction
}

GifStatus GifWriter::openGifStream(const std::string& path, std::uint16_t width, std::uint16_t height,
                                   std::uint16_t colourCount, std::uint16_t colourResolution, bool withExtensions) {
    releaseStream();
    std::unique_ptr<ByteSink> sink = openSink_ ? openSink_(path) : nullptr;
    return openGifStream(std::move(sink), width, height, colourCount, colourResolution, withExtensions);
}

GifStatus GifWriter::openGifStream(std::unique_ptr<ByteSink> sink, std::uint16_t width, std::uint16_t height,
                                   std::uint16_t colourCount, std::uint16_t colourResolution, bool withExtensions) {
    releaseStream();
    // A GIF colour table has at most 256 entries.
    colourCount = std::min<std::uint16_t>(colourCount, 256);
    colourCount_ = static_cast<std::uint16_t>(colourCount == 0 ? 0u : 1u << bitWidthFor(colourCount));
    colourResolution_ = colourResolution;
    screenWidth_ = width;
    screenHeight_ = height;

    if (sink == nullptr) return GifStatus::CreateFailed;
    sink_ = std::move(sink);
    output_.attach(sink_.get());

    if (writeHeader(withExtensions) != GifStatus::Ok) return GifStatus::WriteFailed;

    if (colourCount_ != 0) {
        const std::size_t bytes = static_cast<std::size_t>(colourCount_) * 3;
        if (!colourTable_.allocate(allocator_, bytes)) return GifStatus::OutOfMemory;
        std::memset(colourTable_.data(), 0, bytes);
    }
    return GifStatus::Ok;
}

GifStatus GifWriter::writeHeader(bool withExtensions) {
    const auto& signature = withExtensions ? Gif89aSignature : Gif87aSignature;
    if (putBytes(signature.data(), static_cast<std::uint16_t>(signature.size())) != GifStatus::Ok)
        return GifStatus::WriteFailed;

    unsigned packed = ((colourResolution_ - 1u) & 7u) << 4;
    if (colourCount_ != 0) packed |= GlobalColourTableFlag | static_cast<unsigned>(bitWidthFor(colourCount_) - 1);
    const unsigned backgroundIndex = 0;
    const unsigned aspectRatio = 0;  // not given
    if (putWord(screenWidth_) != GifStatus::Ok || putWord(screenHeight_) != GifStatus::Ok ||
        putByte(packed) != GifStatus::Ok || putByte(backgroundIndex) != GifStatus::Ok ||
        putByte(aspectRatio) != GifStatus::Ok)
        return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

void GifWriter::setPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::size_t at = static_cast<std::size_t>(index) * 3;
    if (at + 3 > colourTable_.size()) return;
    // Resolutions outside 1-8 are scaled as the nearest valid one, never divided by 0.
    const int bits = std::clamp<int>(colourResolution_, 1, 8);
    const unsigned max = (1u << bits) - 1u;
    const auto scale = [max](std::uint8_t value) { return static_cast<std::uint8_t>(value * 255u / max); };
    colourTable_[at] = scale(red);
    colourTable_[at + 1] = scale(green);
    colourTable_[at + 2] = scale(blue);
}

GifStatus GifWriter::writeColourTable(bool withLoopingBlock) {
    if (colourCount_ != 0 &&
        putBytes(colourTable_.data(), static_cast<std::uint16_t>(colourTable_.size())) != GifStatus::Ok)
        return GifStatus::WriteFailed;
    if (withLoopingBlock && putBytes(LoopingBlock.data(), LoopingBlock.size()) != GifStatus::Ok)
        return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

GifStatus GifWriter::writeControlBlock(std::uint16_t delay) {
    const unsigned packed = 0;  // no disposal method, no user input, no transparent colour
    const unsigned transparentIndex = 0;
    if (putByte(ExtensionIntroducer) != GifStatus::Ok || putByte(GraphicControlLabel) != GifStatus::Ok ||
        putByte(GraphicControlBlockSize) != GifStatus::Ok || putByte(packed) != GifStatus::Ok ||
        putWord(delay) != GifStatus::Ok || putByte(transparentIndex) != GifStatus::Ok ||
        putByte(BlockTerminator) != GifStatus::Ok)
        return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

GifStatus GifWriter::writeImageDescriptor(const FrameRectangle& rectangle) {
    const unsigned packed = 0;  // no local colour table, not interlaced
    if (putByte(ImageSeparator) != GifStatus::Ok ||
        putWord(static_cast<std::uint16_t>(rectangle.left)) != GifStatus::Ok ||
        putWord(static_cast<std::uint16_t>(rectangle.top)) != GifStatus::Ok ||
        putWord(rectangle.width) != GifStatus::Ok || putWord(rectangle.height) != GifStatus::Ok ||
        putByte(packed) != GifStatus::Ok)
        return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

GifStatus GifWriter::beginFrame(std::int16_t left, std::int16_t top, int width, int height, bool withControlBlock,
                                std::uint16_t delay, FrameRectangle& rectangle, int& minCodeSize) {
    if (width < 0) {
        width = screenWidth_;
        left = 0;
    }
    if (height < 0) {
        height = screenHeight_;
        top = 0;
    }
    rectangle.left = std::max<std::int16_t>(left, 0);
    rectangle.top = std::max<std::int16_t>(top, 0);
    rectangle.width = static_cast<std::uint16_t>(width);
    rectangle.height = static_cast<std::uint16_t>(height);

    if (withControlBlock && writeControlBlock(delay) != GifStatus::Ok) return GifStatus::WriteFailed;
    if (writeImageDescriptor(rectangle) != GifStatus::Ok) return GifStatus::WriteFailed;

    // Code sizes below 2 are not valid GIF; a stream without colours codes as 2 too.
    minCodeSize = std::max(bitWidthFor(colourCount_), 2);
    if (putByte(static_cast<unsigned>(minCodeSize)) != GifStatus::Ok) return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

GifStatus GifWriter::endFrame(GifStatus coded) {
    if (coded != GifStatus::Ok) return coded;
    if (putByte(BlockTerminator) != GifStatus::Ok) return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

GifStatus GifWriter::writeFrame(std::int16_t left, std::int16_t top, int width, int height, PixelSource pixelSource,
                                bool withControlBlock, std::uint16_t delay) {
    FrameRectangle rectangle;
    int minCodeSize = 0;
    const GifStatus begun = beginFrame(left, top, width, height, withControlBlock, delay, rectangle, minCodeSize);
    if (begun != GifStatus::Ok) return begun;
    return endFrame(encoder_.encodeFrame(minCodeSize, rectangle, std::move(pixelSource)));
}

GifStatus GifWriter::writeFrame(std::int16_t left, std::int16_t top, int width, int height, const IndexRows& rows,
                                bool withControlBlock, std::uint16_t delay) {
    FrameRectangle rectangle;
    int minCodeSize = 0;
    const GifStatus begun = beginFrame(left, top, width, height, withControlBlock, delay, rectangle, minCodeSize);
    if (begun != GifStatus::Ok) return begun;
    return endFrame(encoder_.encodeFrame(minCodeSize, rectangle, rows));
}

GifStatus GifWriter::closeGifStream() {
    if (putByte(Trailer) != GifStatus::Ok) return GifStatus::WriteFailed;
    const bool closed = sink_->close();
    releaseStream();
    return closed ? GifStatus::Ok : GifStatus::WriteFailed;
}

}  // namespace blokaro
