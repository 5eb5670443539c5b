// gif: the flash GIF export of each input, its messages on standard error.
#include "cli/commands.h"
#include "gif/flash_gif_export.h"
#include "gif/message_sink.h"

namespace blokaro::cli {

namespace {

// Stands in for the window's "Error" box: one line naming the input.
class ErrorLines final : public MessageSink {
public:
    ErrorLines(const std::string& input, Diagnostics& diagnostics) : input_(input), diagnostics_(diagnostics) {}
    void showError(const std::string& text) override {
        shown_ = true;
        diagnostics_.fail(input_, asOneLine(text));
    }
    bool shown() const { return shown_; }

private:
    const std::string& input_;
    Diagnostics& diagnostics_;
    bool shown_ = false;
};

}  // namespace

void runGif(const Arguments& arguments, Diagnostics& diagnostics) {
    for (const std::string& input : arguments.operands) {
        ErrorLines messages(input, diagnostics);
        if (exportFlashGif(input, messages) != 0 && !messages.shown()) diagnostics.fail(input, CannotWrite);
    }
}

}  // namespace blokaro::cli
