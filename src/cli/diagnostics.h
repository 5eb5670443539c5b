#pragma once
// The one-line messages on standard error, and whether any input failed.
#include <ostream>
#include <string>

namespace blokaro::cli {

// Reasons shared by the commands.
inline constexpr const char* CannotOpen = "cannot open";
inline constexpr const char* NotAPicture = "not a screen or chunk picture";
inline constexpr const char* CannotWrite = "cannot write";

class Diagnostics {
public:
    explicit Diagnostics(std::ostream& err) : err_(err) {}

    // "blokaro-cli: FILE: REASON"; the run then ends with exit status 1.
    void fail(const std::string& file, const std::string& reason);
    // "blokaro-cli: warning: FILE: TEXT"; the work goes on.
    void warn(const std::string& file, const std::string& text);

    bool anyFailed() const { return failed_; }
    // A failure already reported elsewhere (by a batch's own diagnostics).
    void noteFailure() { failed_ = true; }

private:
    std::ostream& err_;
    bool failed_ = false;
};

// Folds a multi-line message into one line: every line break, with the
// blanks around it, becomes a single space, and the ends are trimmed.
std::string asOneLine(const std::string& text);

}  // namespace blokaro::cli
