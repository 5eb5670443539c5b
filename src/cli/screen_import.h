#pragma once
// import --as=screen: each frame converted into a colour screen, written as
// screens back to back, the first frame's screen preview as BMP, JPEG or
// PNG, or the previews of all frames as a GIF.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "cli/import_outputs.h"
#include "model/screen.h"
#include "result/result.h"

namespace blokaro::cli {

class ScreenFrameWriter {
public:
    virtual ~ScreenFrameWriter() = default;
    // The stream's failure when it fails.
    virtual Result<void> add(const ScreenImage& frame) = 0;
    // Completes the file after the last frame.
    virtual Result<void> finish() = 0;
};

// The Chunk kind is not a screen output: nothing for it.
std::unique_ptr<ScreenFrameWriter> makeScreenFrameWriter(const ImportOutput& output, std::FILE* stream,
                                                         std::uint16_t delay);

}  // namespace blokaro::cli
