#pragma once
// Many inputs in one call: --output-dir=DIR puts each input's output in DIR
// and --jobs=N spreads the files over N threads. Each file is done exactly as
// a single call does it.
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/diagnostics.h"
#include "cli/usage_errors.h"

namespace blokaro::cli {

extern const OptionSpec OutputDirOption;
extern const OptionSpec JobsOption;

// True when the arguments ask for the batch form (--output-dir given).
bool isBatch(const Arguments& arguments);

// folder + '/' + the input's file name with its extension (the text after
// its last dot, unless that dot starts the name) replaced by extension; a
// name without one gets it appended. Empty when the input names no file.
std::string outputInFolder(const std::string& folder, const std::string& input, const std::string& extension);

struct BatchFile {
    std::string input;
    std::string output;
};

// A usage error of the batch (usage_errors.h), if any: --jobs not a whole number from 1 to
// 1024, an input without a file name, two inputs writing one file, or an
// output that leads to an input (links followed).
// With outputMayBeItsInput (edit), an output may lead to its own input.
[[nodiscard]] Result<void> checkBatch(const Arguments& arguments, const std::vector<BatchFile>& files,
                                      bool outputMayBeItsInput = false);

// Starts a helper thread running work; a Memory failure, with the system's
// errno (EAGAIN), when the system has no thread or stack to give.
using ThreadStarter = std::function<Result<std::thread>(std::function<void()> work)>;
Result<std::thread> startThread(std::function<void()> work);

struct BatchOptions {
    unsigned jobs = 1;
    // How helper threads are started: std::thread, unless a test puts a limit in.
    ThreadStarter startThread;
    // Standard error is a terminal: a batch that runs for more than a second
    // keeps one line there up to date with the files done and failed.
    bool showProgress = false;
};

// --jobs, or the number of cores.
unsigned jobsWanted(const Arguments& arguments);

using FileWork = std::function<void(const BatchFile& file, Diagnostics& diagnostics)>;

// Runs work for every file, on up to options.jobs threads, after making the
// output folder (when there is one) if it is missing; a folder that cannot be
// made is reported in overall with the system's reason, and no file is done.
// When the system refuses a thread, half the helpers started stop, to leave
// room for the work, and the others with the calling thread do every file. The helpers hold back the signals whose
// handler removes temporary files, so that it runs in the calling thread.
// The messages of one file reach err as whole lines, together; any failure is
// noted in overall.
void runBatch(const std::string& folder, const std::vector<BatchFile>& files, const BatchOptions& options,
              std::ostream& err, Diagnostics& overall, const FileWork& work);

}  // namespace blokaro::cli
