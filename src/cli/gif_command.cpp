// gif: the flash GIF export of each input, its messages on standard error.
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/picture_files.h"
#include "export/safe_file.h"
#include "gif/byte_sink.h"
#include "gif/flash_gif_export.h"
#include "gif/message_sink.h"
#include "spectrum_files/screen_gif_export.h"

namespace blokaro::cli {

namespace {

// Stands in for the window's "Error" box: one line naming the input, with
// the names inside the text shown as printableName shows them.
class ErrorLines final : public MessageSink {
public:
    ErrorLines(const std::string& input, Diagnostics& diagnostics) : input_(input), diagnostics_(diagnostics) {}
    void showError(const std::string& text) override { diagnostics_.fail(input_, asOneLine(text)); }
    std::string nameInText(const std::string& name) const override { return printableName(name); }

private:
    const std::string& input_;
    Diagnostics& diagnostics_;
};

// The GIF the export makes, held in memory so that it reaches the disk by the
// save rule: complete, or not at all with an existing file untouched.
struct CollectedGif {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The file the export will read, found without opening it: opening a FIFO
// here and again in the export would lose its writer.
std::optional<std::string> existingScreenFile(const std::string& input) {
    return lookUpScreenFile(input, [](const std::string& name) {
        struct stat info {};
        return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    });
}

}  // namespace

std::string validateGif(const Arguments& arguments) { return validateScreenOption(arguments, false); }

void gifOne(const Arguments& arguments, const std::string& input, const std::string& output, Diagnostics& diagnostics) {
    // The export reads only the first 6912 bytes of a screen file and rejects
    // fewer itself; other files are screens only by their content.
    if (const auto found = existingScreenFile(input); found && recogniseDroppedFile(*found) == PictureKind::Screen)
        warnAboutLongFile(*found, ScreenImageSize, "screen", diagnostics);

    CollectedGif gif;
    GifWriter writer([&gif](const std::string& path) -> std::unique_ptr<ByteSink> {
        gif.path = path;
        gif.bytes.clear();
        return std::make_unique<MemoryByteSink>(gif.bytes);
    });
    ErrorLines messages(input, diagnostics);
    if (exportScreenGif(input, screenChoiceOf(arguments), messages, writer) != 0) return;
    const std::string& path = output.empty() ? gif.path : output;
    if (const SaveResult saved = writeWholeFile(path, gif.bytes.data(), gif.bytes.size()); !saved)
        diagnostics.failWrite(path, saved);
}

// Named after the file the export reads (pic gives pic.scr when that is the one
// found): in the batch's folder, or beside it without one.
std::string gifOutputFor(const Arguments& arguments, const std::string& input) {
    const auto found = existingScreenFile(input);
    const std::string& name = found ? *found : input;
    if (!isBatch(arguments)) return gifNameFor(name);
    return outputInFolder(*arguments.value(OutputDirOption.name), name, "gif");
}

void runGif(const Arguments& arguments, Diagnostics& diagnostics) {
    for (const std::string& input : arguments.operands) gifOne(arguments, input, {}, diagnostics);
}

}  // namespace blokaro::cli
