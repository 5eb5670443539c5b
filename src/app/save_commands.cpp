#include "app/save_commands.h"

#include "app/flash_gif_command.h"
#include "export/raster_export.h"
#include "export/safe_file.h"
#include "export/split_screen.h"
#include "model/chunk.h"

namespace blokaro {

namespace {

// A save the user asked for that did not happen must not pass for one.
void reportFailedSave(Platform& platform, const std::string& file, const Result<void>& result) {
    if (!result) platform.showMessage("Error", "Cannot save " + file + "\n" + result.failure().reason());
}

void writeContent(Platform& platform, AppState& state, const SaveRow& row, const std::string& chosen) {
    // Appended unconditionally: pic.scr is saved as pic.scr.scr.
    const std::string target = chosen + row.appended;
    switch (row.content) {
    case SavedContent::ChunkFile:
        reportFailedSave(platform, target, writeWholeFile(target, state.chunk.data(), state.chunk.size()));
        break;
    case SavedContent::ChunkAsScreenFile:
        chunkToScreenImage(state.chunk, state.screen, platform.isControlOn(Control::TakeColoursCheck),
                           state.scratchScreen);
        reportFailedSave(platform, target,
                         writeWholeFile(target, state.scratchScreen.data(), state.scratchScreen.size()));
        break;
    case SavedContent::ScreenFile:
        reportFailedSave(platform, target, writeWholeFile(target, state.screen.data(), state.screen.size()));
        break;
    case SavedContent::ChunkPreviewImage:
        reportFailedSave(platform, target, exportPreview(state.chunkPreview, target, row.format));
        break;
    case SavedContent::ScreenPreviewImage:
        reportFailedSave(platform, target, exportPreview(state.screenPreview, target, row.format));
        break;
    case SavedContent::DataAndAttributeFiles: {
        const SplitResult split = saveSplitScreen(state.screen, target);
        reportFailedSave(platform, split.failedFile, split.save);
        break;
    }
    case SavedContent::FlashGifBesideCurrent:
        // The dialog only confirms: the file of the current path goes beside itself.
        // The screen shown of a tape or screen file of several; the first of any other file.
        exportFlashGif(platform, state.currentPath,
                       {state.frames.kind == PictureKind::Screen ? static_cast<int>(state.frameIndex) + 1 : 1, false});
        break;
    }
}

}  // namespace

void runSaveCommand(Platform& platform, AppState& state, MenuCommand command) {
    const SaveRow* row = saveRow(command);
    if (row == nullptr) return;
    const std::string chosen = platform.saveFileDialog(row->dialogTitle, state.currentPath, row->filterLabel);
    if (!chosen.empty()) writeContent(platform, state, *row, chosen);
}

}  // namespace blokaro
