#include "app/save_commands.h"

#include "app/controls.h"
#include "export/raster_export.h"
#include "export/safe_file.h"
#include "export/safe_gif_file.h"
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

SaveResult writeTarget(Platform& platform, AppState& state, int command, const std::string& target) {
    switch (command) {
    case SaveChunkAsChk:
        return writeWholeFile(target, state.chunk.data(), state.chunk.size());
    case SaveChunkAsScr:
        chunkToScreenImage(state.chunk, state.screen, platform.isControlOn(TakeColorsCheck), state.scratchScreen,
                           state.lines);
        return writeWholeFile(target, state.scratchScreen.data(), state.scratchScreen.size());
    case SavePictureAsScr:
        return writeWholeFile(target, state.screen.data(), state.screen.size());
    case SaveChunkAsBmp:
        return exportPreview(state.chunkPreview, target, RasterFormat::Bmp);
    case SaveChunkAsJpeg:
        return exportPreview(state.chunkPreview, target, RasterFormat::Jpeg);
    case SaveChunkAsPng:
        return exportPreview(state.chunkPreview, target, RasterFormat::Png);
    case SavePictureAsBmp:
        return exportPreview(state.screenPreview, target, RasterFormat::Bmp);
    case SavePictureAsJpeg:
        return exportPreview(state.screenPreview, target, RasterFormat::Jpeg);
    case SavePictureAsPng:
        return exportPreview(state.screenPreview, target, RasterFormat::Png);
    default:
        return {};
    }
}

// A save the user asked for that did not happen must not pass for one.
void reportFailedSave(Platform& platform, const std::string& file, const SaveResult& result) {
    if (!result) platform.showMessage("Error", "Cannot save " + file + "\n" + result.reason());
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
    const std::string target = chosen + row->appended;
    reportFailedSave(platform, target, writeTarget(platform, state, command, target));
}

void runSplitCommand(Platform& platform, AppState& state) {
    const std::string chosen =
        platform.saveFileDialog(SaveDialogTitle, state.currentPath, "Data and attributes(*.dat,*.atr)");
    if (chosen.empty()) return;
    const SplitResult split = saveSplitScreen(state.screen, chosen);
    reportFailedSave(platform, split.failedFile, split.save);
}

void runGifCommand(Platform& platform, AppState& state) {
    if (platform.saveFileDialog(SaveDialogTitle, state.currentPath, "GIF(*.gif)").empty()) return;
    ErrorBox messages(platform);
    // The export writes by the save rule: a failed or short export leaves an
    // existing GIF as it was.
    SafeGifFile file;
    GifWriter writer(file.opener());
    if (exportFlashGif(state.currentPath, messages, writer) != 0) return;
    reportFailedSave(platform, file.path(), file.commit());
}

}  // namespace blokaro
