// gif: the flash GIF export of each input, its messages on standard error.
#include <cstdint>
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/picture_files.h"
#include "export/safe_file.h"
#include "gif/byte_sink.h"
#include "gif/flash_gif_export.h"
#include "gif/message_sink.h"

namespace blokaro::cli {

namespace {

// Stands in for the window's "Error" box: one line naming the input.
class ErrorLines final : public MessageSink {
public:
    ErrorLines(const std::string& input, Diagnostics& diagnostics) : input_(input), diagnostics_(diagnostics) {}
    void showError(const std::string& text) override { diagnostics_.fail(input_, asOneLine(text)); }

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

void exportOne(const std::string& input, Diagnostics& diagnostics) {
    // The export reads only the first 6912 bytes and rejects fewer itself.
    if (const auto found = findScreenFile(input)) warnAboutLongFile(*found, ScreenImageSize, "screen", diagnostics);

    CollectedGif gif;
    GifWriter writer([&gif](const std::string& path) -> std::unique_ptr<ByteSink> {
        gif.path = path;
        gif.bytes.clear();
        return std::make_unique<MemoryByteSink>(gif.bytes);
    });
    ErrorLines messages(input, diagnostics);
    if (exportFlashGif(input, messages, writer) != 0) return;
    if (!writeWholeFile(gif.path, gif.bytes.data(), gif.bytes.size())) diagnostics.fail(gif.path, CannotWrite);
}

}  // namespace

void runGif(const Arguments& arguments, Diagnostics& diagnostics) {
    for (const std::string& input : arguments.operands) exportOne(input, diagnostics);
}

}  // namespace blokaro::cli
