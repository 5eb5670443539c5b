#include "app/loading.h"

#include <filesystem>
#include <system_error>

#include "app/redraw.h"

namespace blokaro {

namespace {

// The open dialog starts in the working directory with an empty name.
std::string workingDirectoryPrefix() {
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
    if (chosen.empty()) return false;
    if (!readFilePrefix(chosen, picture.data(), picture.size())) return false;
    state.currentPath = chosen;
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
    loadDroppedName(platform, state, names.substr(0, names.find('\n')));
}

void loadDroppedName(Platform& platform, AppState& state, const std::string& name) {
    state.currentPath = name;
    // Whether the read succeeds is not looked at: the previews redraw from
    // the unchanged pictures when the file cannot be opened.
    switch (recogniseDroppedFile(state.currentPath)) {
    case PictureKind::Chunk:
        readFilePrefix(state.currentPath, state.chunk.data(), state.chunk.size());
        redrawChunkCanvas(platform, state);
        break;
    case PictureKind::Screen:
        readFilePrefix(state.currentPath, state.screen.data(), state.screen.size());
        showLoadedScreen(platform, state);
        break;
    case PictureKind::Neither:
        break;
    }
}

}  // namespace blokaro
