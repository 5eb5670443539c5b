#include "app/save_commands.h"

#include "export/raster_export.h"
#include "export/safe_file.h"
#include "export/split_files.h"
#include "gif/flash_gif_export.h"
#include "model/chunk.h"

namespace blokaro {

namespace {

class ErrorBox final : public MessageSink {
public:
    explicit ErrorBox(Platform& platform) : platform_(platform) {}
    void showError(const std::string& text) override { platform_.showMessage("Error", text); }

private:
    Platform& platform_;
};

void writeContent(Platform& platform, AppState& state, const SaveRow& row, const std::string& chosen) {
    // Appended unconditionally: pic.scr is saved as pic.scr.scr.
    const std::string target = chosen + row.appended;
    switch (row.content) {
    case SavedContent::ChunkFile:
        writeWholeFile(target, state.chunk.data(), state.chunk.size());
        break;
    case SavedContent::ChunkAsScreenFile:
        chunkToScreenImage(state.chunk, state.screen, platform.isControlOn(Control::TakeColoursCheck),
                           state.scratchScreen, state.lines);
        writeWholeFile(target, state.scratchScreen.data(), state.scratchScreen.size());
        break;
    case SavedContent::ScreenFile:
        writeWholeFile(target, state.screen.data(), state.screen.size());
        break;
    case SavedContent::ChunkPreviewImage:
        exportPreview(state.chunkPreview, target, row.format);
        break;
    case SavedContent::ScreenPreviewImage:
        exportPreview(state.screenPreview, target, row.format);
        break;
    case SavedContent::DataAndAttributeFiles:
        saveSplitScreen(state.screen, target);
        break;
    case SavedContent::FlashGifBesideCurrent: {
        ErrorBox messages(platform);
        exportFlashGif(state.currentPath, messages);
        break;
    }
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
