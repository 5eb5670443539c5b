#pragma once
// The files import writes, frame by frame onto one open stream: the frames
// back to back (chunk pictures, or screens), the preview of the first frame
// as BMP, JPEG or PNG, or the previews of all frames as a GIF. The frames
// are the chunk pictures of an import or the colour screens of
// --as=screen; each file is written by one writer for both.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "export/raster_export.h"
#include "model/chunk.h"
#include "model/screen.h"
#include "result/result.h"

namespace blokaro::cli {

enum class ImportOutputKind { Chunk, Screen, Raster, Gif };

struct ImportOutput {
    ImportOutputKind kind;
    RasterFormat format = RasterFormat::Png;  // for Raster
};

// By OUTPUT's extension in any case; none for an extension import does not write.
std::optional<ImportOutput> importOutputFor(const std::string& path);

// The colours of the screens and previews: a screen's attributes, or none
// for bright white ink on black paper everywhere.
struct ImportColours {
    ScreenImage screen = newScreenImage();
    bool fromScreen = false;
};

// A write that fails is Failed::Writing with the system's errno.
template <typename Frame>
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    virtual Result<void> add(const Frame& frame) = 0;
    // The hundredths of a second the frames added from now on show, in a
    // GIF; every other file ignores it.
    virtual void setDelay(std::uint16_t) {}
    // Completes the file after the last frame.
    virtual Result<void> finish() = 0;
};

// Chunk pictures: a screen is each one's as "Save chunk as" builds it, a
// preview the chunk preview in the colours given. delay: hundredths of a
// second a frame, for an animated GIF.
std::unique_ptr<FrameWriter<ChunkImage>> makeFrameWriter(const ImportOutput& output, std::FILE* stream,
                                                         const ImportColours& colours, std::uint16_t delay);

// Colour screens, their previews in colour as "Save picture as" writes
// them. The Chunk kind is not a screen output: nothing for it.
std::unique_ptr<FrameWriter<ScreenImage>> makeScreenFrameWriter(const ImportOutput& output, std::FILE* stream,
                                                                std::uint16_t delay);

}  // namespace blokaro::cli
