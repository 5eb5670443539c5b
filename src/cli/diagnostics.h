#pragma once
// The one-line messages on standard error, and whether any input failed.
#include <ostream>
#include <string>

#include "result/result.h"

namespace blokaro::cli {

// Reasons shared by the commands.
inline constexpr const char* CannotOpen = "cannot open";
inline constexpr const char* CannotRead = "cannot read";
inline constexpr const char* NotAPicture = "not a screen or chunk picture";
inline constexpr const char* CannotWrite = "cannot write";

class Diagnostics {
public:
    explicit Diagnostics(std::ostream& err) : err_(err) {}

    // "blokaro-cli: FILE: REASON"; the run then ends with exit status 1.
    // FILE is shown by printableName.
    void fail(const std::string& file, const std::string& reason);
    // "blokaro-cli: TEXT", a failure whose text names the file itself.
    void failText(const std::string& text);
    // "blokaro-cli: FILE: WHAT: the system's words for error" (an errno).
    void failWithError(const std::string& file, const char* what, int error);
    // A library's failure in the command line's words: "cannot open" or
    // "cannot read" and the system's reason, "cannot write" and the
    // failure's explanation, the detail of an input that does not fit, or
    // "out of memory".
    void failWith(const std::string& file, const Failure& failure);
    // "blokaro-cli: warning: FILE: TEXT"; the work goes on.
    void warn(const std::string& file, const std::string& text);

    bool anyFailed() const { return failed_; }
    // A failure already reported elsewhere (by a batch's own diagnostics).
    void noteFailure() { failed_ = true; }

private:
    std::ostream& err_;
    bool failed_ = false;
};

// A file name as one unambiguous line: a backslash becomes "\\", line
// feeds, tabs and carriage returns "\n", "\t" and "\r", other control
// characters and every byte that is not part of valid UTF-8 "\xHH".
std::string printableName(const std::string& name);

}  // namespace blokaro::cli
