#pragma once
// What a file dropped on the window (or named to it) offers as frames: the
// picture rules decide first, as they always have; only where they load
// nothing does a SpectrumFile (a tape, snapshot or +3DOS file) come in,
// then the pictures the decoders read, each frame converted into a colour screen
// with the colour import's default options. A chunk or screen file of
// several whole pictures, a tape of several screens and an animated GIF
// have a frame for each. A video clip is only recognised here: the window
// converts its frames in the background.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_system/picture_file_rules.h"
#include "model/screen.h"
#include "result/result.h"

namespace blokaro {

struct DroppedFrames {
    PictureKind kind = PictureKind::Neither;  // what every frame loads as
    std::size_t count = 0;                    // frames; 0 when nothing loads
    std::string kindName;                     // "chunk file", "TZX tape", "PNG picture", ...
    std::vector<ScreenImage> screens;         // a SpectrumFile's or a picture's, read already
    bool clip = false;                        // a video clip: its screens come as they are converted
    bool complete = true;                     // false while a clip's conversion goes on
};

// A chunk or screen file by the rules is only looked at (its size), not read.
// A file of the other kinds that gives no frame (a damaged tape, one without
// a screen, a picture its decoder refuses) fails as Failed::Input, the
// detail saying why; one that does not open is of no kind, and loads nothing.
[[nodiscard]] Result<DroppedFrames> recogniseDroppedFrames(const std::string& path);

// Frame index (from 0; not the first, which the rules' prefix read loads) of
// a chunk or screen file into picture, size bytes; false when the file no
// longer holds it.
bool readFileFrame(const std::string& path, std::size_t index, std::uint8_t* picture, std::size_t size);

// The status line: the file's name, and for a file of several frames or of
// a new kind its kind and "frame K of N"; or why it gives none.
std::string droppedFileStatus(const std::string& path, const DroppedFrames& frames, std::size_t index);
std::string droppedFileStatus(const std::string& path, const Failure& failure);

// Why a file gives no screen: a SpectrumRefusal's words, else the failure's
// explanation (the status line's and the GIF export's "Error" box's).
std::string fileFailureText(const Failure& failure);

}  // namespace blokaro
