/*
 * Fills the chunk or screen picture in AppState from disk, redraws its preview and writes the
 * status line. The dialog commands read a file's prefix and clear the frame list, while a drop
 * first recognises the file's kind and keeps the frames found. stepFrame relies on what the last
 * load left behind: currentPath, frames and frameIndex must describe the same file, so each load
 * sets the three together.
 */
#include "app/loading.h"

#include <filesystem>
#include <system_error>

#include "app/redraw.h"
#include "files/path_parts.h"

namespace blokaro {

namespace {

// The open dialog starts in the working directory with an empty name.
std::string workingDirectoryPrefix() {
    std::error_code error;
    const auto cwd = std::filesystem::current_path(error);
    // The error_code overload does not throw, so an unreadable or deleted working directory just
    // gives an empty prefix.
    return error ? std::string{} : cwd.string() + "/";
}

// Shows the open dialog and loads the chosen file's prefix into the picture.
template <typename Picture>
bool openIntoPicture(Platform& platform, AppState& state, Picture& picture, const char* filterLabel,
                     const char* filterPattern) {
    const std::string chosen =
        platform.openFileDialog(OpenDialogTitle, workingDirectoryPrefix(), filterLabel, filterPattern);
    if (chosen.empty()) return false;
    // State changes after a successful read, so a cancelled dialog or a file that cannot be read
    // keeps the earlier path, frames and status line.
    if (!readFilePrefix(chosen, picture.data(), picture.size())) return false;
    state.currentPath = chosen;
    state.frames = {};
    state.frameIndex = 0;
    platform.showStatus(splitAtLastSlash(chosen).name);
    return true;
}

}  // namespace

void openChunkFile(Platform& platform, AppState& state) {
    if (openIntoPicture(platform, state, state.chunk, "Chunk Files(*.chk)", "*.chk"))
        redrawChunkCanvas(platform, state);
}

void openScreenFile(Platform& platform, AppState& state) {
    if (openIntoPicture(platform, state, state.screen, "ZX Screen Files(*.scr)", "*.scr"))
        showLoadedScreen(platform, state);
}

void loadDroppedFile(Platform& platform, AppState& state, const std::string& names) {
    // Without a line feed, find gives npos and substr keeps the whole string.
    loadDroppedName(platform, state, names.substr(0, names.find('\n')));
}

void loadDroppedName(Platform& platform, AppState& state, const std::string& name) {
    state.currentPath = name;
    Result<DroppedFrames> frames = recogniseDroppedFrames(state.currentPath);
    // The value is moved out here, so the status line at the end must read state.frames and not
    // the result.
    state.frames = frames ? std::move(frames.value()) : DroppedFrames{};
    state.frameIndex = 0;
    // Whether the read succeeds is not looked at: the previews redraw from
    // the unchanged pictures when the file cannot be opened.
    switch (state.frames.kind) {
    case PictureKind::Chunk:
        readFilePrefix(state.currentPath, state.chunk.data(), state.chunk.size());
        redrawChunkCanvas(platform, state);
        break;
    case PictureKind::Screen:
        // A tape's or snapshot's screens were read with its recognition.
        if (!state.frames.screens.empty()) {
            state.screen = state.frames.screens.front();
        } else {
            readFilePrefix(state.currentPath, state.screen.data(), state.screen.size());
        }
        showLoadedScreen(platform, state);
        break;
    case PictureKind::Neither:
        break;
    }
    platform.showStatus(frames ? droppedFileStatus(state.currentPath, state.frames, state.frameIndex)
                               : droppedFileStatus(state.currentPath, frames.failure()));
}

void stepFrame(Platform& platform, AppState& state, int step) {
    const DroppedFrames& frames = state.frames;
    // Signed arithmetic lets a step of -1 from frame 0 give -1, which the range check rejects;
    // unsigned, it would wrap. With 3 frames, +1 from index 2 gives 3 and is rejected too.
    const auto index = static_cast<long>(state.frameIndex) + step;
    if (index < 0 || index >= static_cast<long>(frames.count)) return;
    const auto next = static_cast<std::size_t>(index);
    if (!frames.screens.empty()) {
        state.screen = frames.screens[next];
    } else if (frames.kind == PictureKind::Chunk) {
        if (!readFileFrame(state.currentPath, next, state.chunk.data(), state.chunk.size())) return;
    } else if (!readFileFrame(state.currentPath, next, state.screen.data(), state.screen.size())) {
        return;
    }
    // Set after the read, so a failed step keeps the old frame number.
    state.frameIndex = next;
    if (frames.kind == PictureKind::Chunk) {
        redrawChunkCanvas(platform, state);
    } else {
        showLoadedScreen(platform, state);
    }
    platform.showStatus(droppedFileStatus(state.currentPath, state.frames, state.frameIndex));
}

}  // namespace blokaro
