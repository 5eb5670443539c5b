#include "app/save_commands.h"

#include "app/controls.h"
#include "export/raster_export.h"
#include "export/safe_file.h"
#include "export/split_files.h"
#include "gif/flash_gif_export.h"
#include "model/chunk.h"

namespace blokaro {

namespace {

struct SaveRow {
    int command;
    const char* filterLabel;
    const char* appended;
};

constexpr SaveRow SaveRows[] = {
    {SaveChunkAsChk, "Chunk64x48(*.chk)", ".chk"}, {SaveChunkAsScr, "ZX Screen(*.scr)", ".scr"},
    {SaveChunkAsBmp, "BMP(*.bmp)", ".bmp"},        {SaveChunkAsJpeg, "JPEG(*.jpg)", ".jpg"},
    {SaveChunkAsPng, "PNG(*.png)", ".png"},        {SavePictureAsScr, "ZX Screen(*.scr)", ".scr"},
    {SavePictureAsBmp, "BMP(*.bmp)", ".bmp"},      {SavePictureAsJpeg, "JPEG(*.jpg)", ".jpg"},
    {SavePictureAsPng, "PNG(*.png)", ".png"},
};

const SaveRow* findRow(int command) {
    for (const SaveRow& row : SaveRows)
        if (row.command == command) return &row;
    return nullptr;
}

void writeTarget(Platform& platform, AppState& state, int command, const std::string& target) {
    switch (command) {
    case SaveChunkAsChk:
        writeWholeFile(target, state.chunk.data(), state.chunk.size());
        break;
    case SaveChunkAsScr:
        chunkToScreenImage(state.chunk, state.screen, platform.isControlOn(TakeColorsCheck), state.scratchScreen,
                           state.lines);
        writeWholeFile(target, state.scratchScreen.data(), state.scratchScreen.size());
        break;
    case SavePictureAsScr:
        writeWholeFile(target, state.screen.data(), state.screen.size());
        break;
    case SaveChunkAsBmp:
        exportPreview(state.chunkPreview, target, RasterFormat::Bmp);
        break;
    case SaveChunkAsJpeg:
        exportPreview(state.chunkPreview, target, RasterFormat::Jpeg);
        break;
    case SaveChunkAsPng:
        exportPreview(state.chunkPreview, target, RasterFormat::Png);
        break;
    case SavePictureAsBmp:
        exportPreview(state.screenPreview, target, RasterFormat::Bmp);
        break;
    case SavePictureAsJpeg:
        exportPreview(state.screenPreview, target, RasterFormat::Jpeg);
        break;
    case SavePictureAsPng:
        exportPreview(state.screenPreview, target, RasterFormat::Png);
        break;
    default:
        break;
    }
}

class ErrorBox final : public MessageSink {
public:
    explicit ErrorBox(Platform& platform) : platform_(platform) {}
    void showError(const std::string& text) override { platform_.showMessage("Error", text); }

private:
    Platform& platform_;
};

}  // namespace

void runSaveCommand(Platform& platform, AppState& state, int command) {
    const SaveRow* row = findRow(command);
    if (row == nullptr) return;
    const std::string chosen = platform.saveFileDialog(SaveDialogTitle, state.currentPath, row->filterLabel);
    if (chosen.empty()) return;
    // Appended unconditionally: pic.scr is saved as pic.scr.scr.
    writeTarget(platform, state, command, chosen + row->appended);
}

void runSplitCommand(Platform& platform, AppState& state) {
    const std::string chosen =
        platform.saveFileDialog(SaveDialogTitle, state.currentPath, "Data and attributes(*.dat,*.atr)");
    if (!chosen.empty()) saveSplitScreen(state.screen, chosen);
}

void runGifCommand(Platform& platform, AppState& state) {
    if (platform.saveFileDialog(SaveDialogTitle, state.currentPath, "GIF(*.gif)").empty()) return;
    ErrorBox messages(platform);
    exportFlashGif(state.currentPath, messages);
}

}  // namespace blokaro
