#pragma once
// The one-line messages on standard error, and whether any input failed.
#include <chrono>
#include <functional>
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

    // A line redrawn in place while long work goes on, as the batches show
    // theirs: "blokaro-cli: TEXT", only once the work has taken a second
    // since showProgress, at most ten times a second. A message clears it
    // first; finishProgress leaves its last state on its own line. Without
    // showProgress (standard error not a terminal) nothing is drawn.
    using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;
    void showProgress(ProgressClock clock = std::chrono::steady_clock::now);
    void progress(const std::string& text);
    void finishProgress();

    bool anyFailed() const { return failed_; }
    // A failure already reported elsewhere (by a batch's own diagnostics).
    void noteFailure() { failed_ = true; }

private:
    void clearProgress();

    std::ostream& err_;
    bool failed_ = false;
    ProgressClock clock_;
    std::chrono::steady_clock::time_point progressStart_{}, progressDrawn_{};
    std::string progressText_;
    bool progressShown_ = false;
};

// A file name as one unambiguous line: a backslash becomes "\\", line
// feeds, tabs and carriage returns "\n", "\t" and "\r", other control
// characters and every byte that is not part of valid UTF-8 "\xHH".
std::string printableName(const std::string& name);

// Why an input does not fit: a SpectrumRefusal's words, else the detail.
[[nodiscard]] std::string inputFailureText(const Failure& failure);

}  // namespace blokaro::cli
