/*
 * Drives the program: runProgram loads the first named file, then takes events from the platform
 * one by one until the close event. handleEvent sends each event by its type to the control, menu,
 * drop or frame handler. Those handlers change the chunk or screen in the shared AppState first
 * and redraw the previews after, so the canvas follows the data.
 */
#include "app/shell.h"

#include <filesystem>
#include <system_error>
#include <type_traits>

#include "app/loading.h"
#include "app/redraw.h"
#include "app/save_commands.h"
#include "export/temporary_files.h"
#include "model/edits.h"

namespace blokaro {

namespace {

// Every control is listed: -Wswitch names one that is missing. Numbers
// outside the table match no case and do nothing.
void handleControl(Platform& platform, AppState& state, Control control) {
    // The event says only which control was used; the redraw steps ask the platform for its state.
    // Conversion comes before the chunk redraw, which would otherwise show the old chunk. With
    // autoconversion unticked the chunk stays as it is and is merely drawn again.
    switch (control) {
    case Control::PictureColourRadio:
    case Control::PictureBlackWhiteRadio:
        redrawScreenCanvas(platform, state);
        break;
    case Control::TakeColoursCheck:
        redrawChunkCanvas(platform, state);
        break;
    case Control::AutoconvertCheck:
    case Control::OverflowClampRadio:
    case Control::OverflowAndRadio:
        autoconvertChunk(platform, state);
        redrawChunkCanvas(platform, state);
        break;
    case Control::Canvas:
    case Control::PreviewColourFrame:
    case Control::ConversionFrame:
        break;
    }
}

// The same for the menu: every MenuCommand has its case.
void handleMenu(Platform& platform, AppState& state, MenuCommand command) {
    // Chunk edits redraw the chunk alone and leave the screen untouched. Screen edits go through
    // showEditedScreen, which also converts again while autoconversion is ticked, so an earlier
    // inversion or swap of the chunk is then overwritten.
    switch (command) {
    case MenuCommand::OpenChunk:
        openChunkFile(platform, state);
        break;
    case MenuCommand::InvertChunk:
        invertChunk(state.chunk);
        redrawChunkCanvas(platform, state);
        break;
    case MenuCommand::SwapChunkHalves:
        swapChunkHalves(state.chunk);
        redrawChunkCanvas(platform, state);
        break;
    case MenuCommand::OpenPicture:
        openScreenFile(platform, state);
        break;
    case MenuCommand::InvertData:
        invertBitmap(state.screen);
        showEditedScreen(platform, state);
        break;
    case MenuCommand::InvertDataAndAttributes:
        invertDataAndAttributes(state.screen);
        showEditedScreen(platform, state);
        break;
    case MenuCommand::Optimize:
        optimizeScreen(state.screen);
        showEditedScreen(platform, state);
        break;
    case MenuCommand::SaveChunkAsChk:
    case MenuCommand::SaveChunkAsScr:
    case MenuCommand::SaveChunkAsBmp:
    case MenuCommand::SaveChunkAsJpeg:
    case MenuCommand::SaveChunkAsPng:
    case MenuCommand::SplitDataAndAttributes:
    case MenuCommand::SavePictureAsScr:
    case MenuCommand::SavePictureAsBmp:
    case MenuCommand::SavePictureAsJpeg:
    case MenuCommand::SavePictureAsPng:
    case MenuCommand::SavePictureAsGif:
        runSaveCommand(platform, state, command);
        break;
    }
}

// A drop names a file by its full path; a name given relative to the working
// directory becomes that path, so the save dialogs open in the file's folder.
std::string droppedNameOf(const std::string& file) {
    // With /home/user as working directory, pics/a.scr becomes /home/user/pics/a.scr. The file
    // need not exist for this, and if the directory cannot be determined the name is passed on
    // unchanged.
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
            if constexpr (std::is_same_v<E, FrameStepEvent>) stepFrame(platform, state, e.step);
            if constexpr (std::is_same_v<E, ClipFramesEvent>) takeClipFrames(platform, state, e.job);
            // A close event matches none of the branches above and alone gives false, which ends
            // the loop.
            return !std::is_same_v<E, CloseEvent>;
        },
        event);
}

void runEventLoop(Platform& platform, AppState& state) {
    // The body is empty because the condition does the work: each event is finished before the
    // next is fetched.
    while (handleEvent(platform, state, platform.waitForEvent())) {}
}

void prepareSafeSaves() { installSaveSignalHandlers(); }

void runProgram(Platform& platform, AppState& state, const std::vector<std::string>& files) {
    // Runs before the first waitForEvent, so events raised meanwhile are handled after the load.
    if (!files.empty()) loadDroppedName(platform, state, droppedNameOf(files.front()));
    runEventLoop(platform, state);
    // Must come before the platform's destructor, which joins the background threads.
    state.clip.stop();  // the platform waits for the conversion to end
}

}  // namespace blokaro
