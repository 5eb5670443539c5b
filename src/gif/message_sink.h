#pragma once
// Where the GIF export reports a failure: the window shows a modal box
// titled "Error"; other callers may print or record the text.
#include <string>

namespace blokaro {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showError(const std::string& text) = 0;
};

}  // namespace blokaro
