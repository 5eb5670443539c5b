/*
 * Loads pictures into AppState and draws them, whether they come from a dialog, a drop, a step
 * between frames or a clip's conversion. Each load stops the running clip and resets the awaited
 * frame, the frame list and the index together, so nothing of the former file lingers. Dropping a
 * clip only starts its job; takeClipFrames later moves the converted screens into the frame list
 * and shows the first. When stepFrame runs past what is converted it leaves an awaited index,
 * which takeClipFrames honours once that frame arrives.
 */
#include "app/loading.h"

#include <filesystem>
#include <system_error>

#include "app/redraw.h"
#include "file_system/path_parts.h"
#include "video/clip_reader.h"

namespace blokaro {

namespace {

// The open dialog starts in the working directory with an empty name.
std::string workingDirectoryPrefix() {
    // The error_code form does not throw when the working directory is gone; the prefix is then
    // empty. The closing slash makes the dialog take it all as folder, with no file name.
    std::error_code error;
    const auto cwd = std::filesystem::current_path(error);
    return error ? std::string{} : cwd.string() + "/";
}

// Shows the open dialog and loads the chosen file's prefix into the picture.
template <typename Picture>
bool openIntoPicture(Platform& platform, AppState& state, Picture& picture, const char* filterLabel,
                     const char* filterPattern) {
    const std::string chosen =
        platform.openFileDialog(OpenDialogTitle, workingDirectoryPrefix(), filterLabel, filterPattern);
    // A cancelled dialog or a failed read leaves before the state changes, so the former file's
    // frames and a running clip carry on.
    if (chosen.empty()) return false;
    if (!readFilePrefix(chosen, picture.data(), picture.size())) return false;
    state.currentPath = chosen;
    state.clip.stop();
    state.awaitedFrame.reset();
    // An empty, complete list makes stepFrame do nothing, so a file opened by dialog shows its
    // first picture only, even if it holds several.
    state.frames = {};
    state.frameIndex = 0;
    platform.showStatus(splitAtLastSlash(chosen).name);
    return true;
}

// The status line of the frame shown, and of the one waited for.
std::string frameStatus(const AppState& state) {
    std::string text = droppedFileStatus(state.currentPath, state.frames, state.frameIndex);
    if (state.awaitedFrame) text += ", waiting for frame " + std::to_string(*state.awaitedFrame + 1);
    return text;
}

void showFrame(Platform& platform, AppState& state) {
    if (state.frames.kind == PictureKind::Chunk) {
        redrawChunkCanvas(platform, state);
    } else {
        showLoadedScreen(platform, state);
    }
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
    // Of several dropped names only the first is loaded; without a line feed find gives npos and
    // substr takes the whole string.
    loadDroppedName(platform, state, names.substr(0, names.find('\n')));
}

void loadDroppedName(Platform& platform, AppState& state, const std::string& name) {
    // Unlike a dialog load, a drop replaces the path and stops the clip before it is known whether
    // the new file gives anything.
    state.currentPath = name;
    state.clip.stop();
    state.awaitedFrame.reset();
    Result<DroppedFrames> frames = recogniseDroppedFrames(state.currentPath);
    // A failure becomes an empty list of kind Neither, so the switch loads nothing; the Result
    // itself is kept for the status line below.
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
        // A clip's first screen shows once converted; the picture shown stays till then.
        if (state.frames.clip) {
            state.clip.start(platform, state.currentPath,
                             state.videoHelper.empty() ? video::helperBesideProgram() : state.videoHelper);
            break;
        }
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
    // Signed, so that a step back from frame 0 gives -1 instead of wrapping round. It counts from
    // the frame shown, not the awaited one: at index 3 of 4 converted, Page Down pressed twice
    // still waits for index 4, and Page Up then shows index 2.
    const auto index = static_cast<long>(state.frameIndex) + step;
    const bool waited = state.awaitedFrame.has_value();
    state.awaitedFrame.reset();
    if (index >= static_cast<long>(frames.count) && !frames.complete) {
        state.awaitedFrame = static_cast<std::size_t>(index);
        platform.showStatus(frameStatus(state));
        return;
    }
    if (index < 0 || index >= static_cast<long>(frames.count)) {
        // The wait was dropped above, so the line is written again without its "waiting for frame"
        // part.
        if (waited) platform.showStatus(frameStatus(state));
        return;
    }
    const auto next = static_cast<std::size_t>(index);
    if (!frames.screens.empty()) {
        state.screen = frames.screens[next];
    } else if (frames.kind == PictureKind::Chunk) {
        // If the file no longer holds the frame, the picture, the index and the status line all
        // stay as they were.
        if (!readFileFrame(state.currentPath, next, state.chunk.data(), state.chunk.size())) return;
    } else if (!readFileFrame(state.currentPath, next, state.screen.data(), state.screen.size())) {
        return;
    }
    state.frameIndex = next;
    showFrame(platform, state);
    platform.showStatus(frameStatus(state));
}

void takeClipFrames(Platform& platform, AppState& state, std::uint64_t job) {
    // An event posted by an earlier job may still be queued after another load; its number no
    // longer matches. Testing running first also keeps the null conversion from being dereferenced
    // below.
    if (!state.clip.running() || job != state.clip.id()) return;  // a load given up for another
    ClipConversion& conversion = *state.clip.conversion();
    std::vector<ScreenImage> fresh;
    bool finished = false;
    std::optional<Failure> failure;
    std::string format;
    {
        // The swap keeps the lock short and leaves fresh empty, so each screen is taken once.
        // Reading finished under the same lock ties it to this batch: screens added before it was
        // set are in hand when the job is stopped below.
        const std::lock_guard<std::mutex> lock(conversion.mutex);
        fresh.swap(conversion.fresh);
        finished = conversion.finished;
        failure = conversion.failure;
        format = conversion.format;
    }
    DroppedFrames& frames = state.frames;
    if (!format.empty()) frames.kindName = format + " video";
    // Must be worked out before the new screens are appended, as the list is no longer empty
    // afterwards.
    const bool first = frames.screens.empty() && !fresh.empty();
    for (ScreenImage& screen : fresh) frames.screens.push_back(screen);
    frames.count = frames.screens.size();
    if (finished) {
        // What is needed from conversion was copied out above; it must not be used after this,
        // since stop may release it.
        state.clip.stop();
        frames.complete = true;
    }
    if (failure) {
        // A clip that fails offers no frames, as a damaged animation does;
        // the screen shown stays.
        state.frames = {};
        state.frameIndex = 0;
        state.awaitedFrame.reset();
        platform.showStatus(droppedFileStatus(state.currentPath, *failure));
        return;
    }
    if (first) {
        state.frameIndex = 0;
        state.screen = frames.screens.front();
        showFrame(platform, state);
    }
    // An awaited index 4 is shown once 5 frames are there. If the first batch already holds the
    // awaited frame, frame 0 is drawn and then replaced by it.
    if (state.awaitedFrame && *state.awaitedFrame < frames.count) {
        state.frameIndex = *state.awaitedFrame;
        state.awaitedFrame.reset();
        state.screen = frames.screens[state.frameIndex];
        showFrame(platform, state);
    } else if (finished) {
        state.awaitedFrame.reset();  // past the last frame
    }
    // Written even when the picture did not change, because the count of frames "so far" may have
    // grown.
    platform.showStatus(frameStatus(state));
}

}  // namespace blokaro
