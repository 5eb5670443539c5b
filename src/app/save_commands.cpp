#include "app/save_commands.h"

#include "export/raster_export.h"
#include "export/safe_file.h"
#include "export/safe_gif_file.h"
#include "export/split_files.h"
#include "gif/flash_gif_export.h"
#include "model/chunk.h"
#include "spectrum_files/screen_gif_export.h"

namespace blokaro {

namespace {

class ErrorBox final : public MessageSink {
public:
    explicit ErrorBox(Platform& platform) : platform_(platform) {}
    void showError(const std::string& text) override { platform_.showMessage("Error", text); }

private:
    Platform& platform_;
};

// A save the user asked for that did not happen must not pass for one.
void reportFailedSave(Platform& platform, const std::string& file, const SaveResult& result) {
    if (!result) platform.showMessage("Error", "Cannot save " + file + "\n" + result.reason());
}

// The dialog only confirms: the file named by the current path is exported
// beside itself, by the save rule, so a failed or short export leaves an
// existing GIF as it was.
void exportGifBesideCurrent(Platform& platform, AppState& state) {
    ErrorBox messages(platform);
    SafeGifFile file;
    GifWriter writer(file.opener());
    // The screen shown of a tape of several; the loader's first otherwise.
    const ScreenChoice choice{state.frames.screens.empty() ? 1 : static_cast<int>(state.frameIndex) + 1, false};
    if (exportScreenGif(state.currentPath, choice, messages, writer) != 0) return;
    reportFailedSave(platform, file.path(), file.commit());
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
                           state.scratchScreen, state.lines);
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
        exportGifBesideCurrent(platform, state);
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
