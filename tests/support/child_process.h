#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test
// process itself: a file-size limit, or a signal that ends the process.
#include <functional>
#include <optional>
#include <string>

namespace blokaro::test {

struct ChildOptions {
    std::optional<unsigned long> fileSizeLimit;  // RLIMIT_FSIZE in bytes; holds for root too
    bool ignoreFileSizeSignal = true;            // false: SIGXFSZ keeps its default action (death)
};

struct ChildOutcome {
    int exitCode = -1;  // -1 when the child did not exit normally
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string text;   // what the body returned, when it returned
};

// The body runs in the child; its result comes back through a pipe, which
// no file-size limit concerns.
ChildOutcome runInChild(const std::function<std::string()>& body, const ChildOptions& options = {});

}  // namespace blokaro::test
