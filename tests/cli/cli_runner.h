#pragma once
// Runs blokaro-cli in a child process with an argument vector (no shell) and
// captures its exit status and both output streams.
#include <optional>
#include <string>
#include <vector>

namespace blokaro::test {

struct CliRun {
    int exitCode = -1;  // -1 when the child did not exit normally
    int signal = 0;     // the signal that ended it, if one did
    std::string out;
    std::string err;
};

struct CliOptions {
    std::string workingFolder;                   // empty: the test's own
    std::optional<unsigned long> fileSizeLimit;  // RLIMIT_FSIZE in bytes, to make writes fail even for root
    bool ignoreFileSizeSignal = true;            // false: blokaro-cli meets SIGXFSZ as a shell leaves it
    std::string standardInput;                   // a file (or FIFO) to read as standard input; empty: /dev/null
    // Standard output and standard error into a pipe whose reader has gone,
    // as "| head -c1" leaves them once head is done (nothing is captured then).
    bool outputToClosedPipe = false;
    bool errorsToClosedPipe = false;
    std::optional<unsigned long> addressSpaceLimit;  // RLIMIT_AS in bytes
    bool obeyPermissionBits = false;                 // even as root (the tests may run as root)
};

CliRun runCli(const std::vector<std::string>& arguments, const CliOptions& options = {});

// The options of most runs, one setting each.
inline CliOptions inFolder(std::string folder) {
    CliOptions options;
    options.workingFolder = std::move(folder);
    return options;
}
inline CliOptions withStandardInput(std::string file) {
    CliOptions options;
    options.standardInput = std::move(file);
    return options;
}
inline CliOptions withFileSizeLimit(unsigned long bytes) {
    CliOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

}  // namespace blokaro::test
