#pragma once
// Everything the window works on, created once at start-up.
#include <optional>
#include <string>

#include "app/clip_loading.h"
#include "app/dropped_frames.h"
#include "model/chunk.h"
#include "model/screen.h"
#include "render/preview_image.h"

namespace blokaro {

struct AppState {
    ScreenImage screen = newScreenImage();
    ChunkImage chunk{};
    PreviewImage chunkPreview;                // shown at canvas x 0
    PreviewImage screenPreview;               // shown at canvas x 256
    ScreenImage scratchScreen{};              // the screen "Save chunk as" builds
    std::string currentPath;                  // the last file loaded or dropped
    DroppedFrames frames;                     // what the dropped file offers; none after a dialog's load
    std::size_t frameIndex = 0;               // the frame of it shown, from 0
    ClipJob clip;                             // the conversion of a dropped clip, while it goes on
    std::optional<std::size_t> awaitedFrame;  // a clip's frame Page Down asked for before it was converted
    std::string videoHelper;                  // the clip helper's path; empty: beside the running program
};

}  // namespace blokaro
