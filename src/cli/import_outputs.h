#pragma once
// The files import writes, frame by frame onto one open stream: chunk
// pictures back to back, screens back to back, the chunk preview of the
// first frame as BMP, JPEG or PNG, or the previews of all frames as a GIF.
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

class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    // The stream's failure when it fails.
    virtual Result<void> add(const ChunkImage& frame) = 0;
    // Completes the file after the last frame.
    virtual Result<void> finish() = 0;
};

// delay: hundredths of a second a frame, for an animated GIF.
std::unique_ptr<FrameWriter> makeFrameWriter(const ImportOutput& output, std::FILE* stream,
                                             const ImportColours& colours, std::uint16_t delay);

}  // namespace blokaro::cli
