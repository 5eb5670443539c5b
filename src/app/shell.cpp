#include "app/shell.h"

#include <filesystem>
#include <system_error>
#include <type_traits>

#include "app/controls.h"
#include "app/loading.h"
#include "app/redraw.h"
#include "app/save_commands.h"
#include "model/edits.h"

namespace blokaro {

namespace {

void handleControl(Platform& platform, AppState& state, int control) {
    switch (control) {
    case PictureColorRadio:
    case PictureBlackWhiteRadio:
        renderScreenPreview(platform, state);
        break;
    case TakeColorsCheck:
        renderChunkPreview(platform, state);
        break;
    case AutoconvertCheck:
    case OverflowClampRadio:
    case OverflowAndRadio:
        convertScreenToChunk(platform, state);
        renderChunkPreview(platform, state);
        break;
    default:
        break;  // the canvas and the frames
    }
}

void handleMenu(Platform& platform, AppState& state, int command) {
    switch (command) {
    case OpenChunk:
        openChunkFile(platform, state);
        break;
    case InvertChunkCommand:
        invertChunk(state.chunk);
        renderChunkPreview(platform, state);
        break;
    case SwapChunkHalvesCommand:
        swapChunkHalves(state.chunk);
        renderChunkPreview(platform, state);
        break;
    case OpenPicture:
        openScreenFile(platform, state);
        break;
    case InvertDataCommand:
        invertBitmap(state.screen);
        showEditedScreen(platform, state);
        break;
    case InvertDataAndAttributesCommand:
        invertDataAndAttributes(state.screen);
        showEditedScreen(platform, state);
        break;
    case OptimizeCommand:
        optimizeScreen(state.screen, state.lines);
        showEditedScreen(platform, state);
        break;
    case SplitDataAndAttributesCommand:
        runSplitCommand(platform, state);
        break;
    case SavePictureAsGif:
        runGifCommand(platform, state);
        break;
    default:
        runSaveCommand(platform, state, command);  // ignores numbers that are not save commands
        break;
    }
}

// A drop names a file by its full path; a name given relative to the working
// directory becomes that path, so the save dialogs open in the file's folder.
std::string droppedNameOf(const std::string& file) {
    if (file.empty() || file.front() == '/') return file;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(file, error);
    return error ? file : full.string();
}

}  // namespace

bool handleEvent(Platform& platform, AppState& state, const Event& event) {
    return std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ControlEvent>) handleControl(platform, state, e.control);
            if constexpr (std::is_same_v<E, MenuEvent>) handleMenu(platform, state, e.command);
            if constexpr (std::is_same_v<E, DropEvent>) loadDroppedFile(platform, state, e.names);
            return !std::is_same_v<E, CloseEvent>;
        },
        event);
}

void runEventLoop(Platform& platform, AppState& state) {
    while (handleEvent(platform, state, platform.waitForEvent())) {}
}

void runProgram(Platform& platform, AppState& state, const std::vector<std::string>& files) {
    if (!files.empty()) loadDroppedName(platform, state, droppedNameOf(files.front()));
    runEventLoop(platform, state);
}

}  // namespace blokaro
