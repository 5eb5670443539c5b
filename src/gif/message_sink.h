#pragma once
// Where the GIF export reports a failure: the window shows a modal box
// titled "Error"; other callers may print or record the text.
#include <string>

namespace blokaro {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showError(const std::string& text) = 0;
    // How a file name appears inside a message; as it is, unless the place
    // the text goes needs names on one line.
    virtual std::string nameInText(const std::string& name) const { return name; }
};

}  // namespace blokaro
