#pragma once
// Runs blokaro-cli in a child process with an argument vector (no shell) and
// captures its exit status and both output streams.
#include <optional>
#include <string>
#include <vector>

namespace blokaro::test {

struct CliRun {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

struct CliOptions {
    std::string workingFolder;                   // empty: the test's own
    std::optional<unsigned long> fileSizeLimit;  // RLIMIT_FSIZE in bytes, to make writes fail even for root
};

CliRun runCli(const std::vector<std::string>& arguments, const CliOptions& options = {});

}  // namespace blokaro::test
