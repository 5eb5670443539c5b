/*
 * Checks and runs many files in one call. checkBatch refuses outputs that would collide before any
 * work starts, and runBatch then lets the calling thread and its helpers claim files from one
 * shared counter. Each file's messages are collected in a buffer of the worker and handed over
 * whole to BatchReport, whose mutex keeps them apart on the error stream. The helpers wait on a
 * shared phase until all of them are started, and are joined before runBatch returns, because they
 * use its local variables.
 */
#include "cli/batch.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>

#include "cli/output_checks.h"
#include "export/temporary_files.h"
#include "file_system/path_parts.h"

namespace blokaro::cli {

// The extern declarations in batch.h give these two constants external linkage; const at namespace
// scope would otherwise keep them private to this file.
const OptionSpec OutputDirOption{"--output-dir",
                                 "DIR",
                                 {},
                                 "batch form: every INPUT is done in turn and its output goes into the folder DIR "
                                 "(made if missing),\n      named after the input"};
const OptionSpec JobsOption{"--jobs", "N", {}, "batch form: work on N files at a time (default: the number of cores)"};

namespace {

constexpr unsigned MaxJobs = 1024;

// The whole text must be digits: "4x" stops before the end, and empty or overflowing text gives an
// error. jobs may be changed even when the result is false ("0" stores 0), so use it only after
// true.
[[nodiscard]] bool parseJobs(const std::string& text, unsigned& jobs) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, jobs);
    return error == std::errc() && rest == end && jobs >= 1 && jobs <= MaxJobs;
}

// The shared end of every file: its messages, the count and the progress line.
class BatchReport {
public:
    BatchReport(std::ostream& err, std::size_t total, bool showProgress)
        : err_(err), total_(total), showProgress_(showProgress), start_(Clock::now()) {}

    // Called by the workers at the same time; the lock covers both the counts and the stream.
    void fileDone(const std::string& messages, bool failed) {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        if (failed) ++failed_;
        if (!messages.empty()) {
            // Erases the progress line so that the messages start at the left edge; it is drawn
            // again below them.
            if (lineShown_) err_ << "\r\033[K";
            err_ << messages;
            if (lineShown_) drawLine();
            err_.flush();
        }
        if (!showProgress_) return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1)) return;
        // Redraws at most every 100 ms, but lets the first line and the last file's count through.
        if (lineShown_ && done_ < total_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
        lastDrawn_ = now;
        lineShown_ = true;
        drawLine();
        err_.flush();
    }

    // Leaves the last state of the progress line on the terminal.
    void finish() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!lineShown_) return;
        drawLine();
        err_ << '\n';
        err_.flush();
    }

private:
    using Clock = std::chrono::steady_clock;

    // The caller holds mutex_ and flushes. The closing escape clears what a longer earlier line
    // left behind.
    void drawLine() {
        err_ << "\rblokaro-cli: " << done_ << " of " << total_ << " files done, " << failed_ << " failed\033[K";
    }

    std::mutex mutex_;
    std::ostream& err_;
    const std::size_t total_;
    const bool showProgress_;
    const Clock::time_point start_;
    // Read only once lineShown_ is true, so its initial value has no effect.
    Clock::time_point lastDrawn_{};
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    bool lineShown_ = false;
};

}  // namespace

Result<std::thread> startThread(std::function<void()> work) {
    try {
        return std::thread(std::move(work));
    } catch (const std::system_error& error) {
        return Failure{Failed::Memory, error.code().value(), {}};
    }
}

bool isBatch(const Arguments& arguments) { return arguments.value(OutputDirOption.name).has_value(); }

// The extension comes without its dot: "a/b.tar.scr" with "chk" gives "b.tar.chk" in the folder,
// and ".scr" gives ".scr.chk". checkBatch turns the empty result into a usage error.
std::string outputInFolder(const std::string& folder, const std::string& input, const std::string& extension) {
    const std::string name = nameOf(input);
    if (name.empty() || name == "." || name == "..") return {};
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return joinPath(folder, stem + "." + extension);
}

Result<void> checkBatch(const Arguments& arguments, const std::vector<BatchFile>& files, bool outputMayBeItsInput) {
    unsigned jobs = 0;
    if (const auto text = arguments.value(JobsOption.name); text && !parseJobs(*text, jobs))
        return usageError("invalid value '" + printableName(*text) + "' for --jobs (a whole number from 1 to " +
                          std::to_string(MaxJobs) + ")");
    // Compared by the files the outputs lead to, so a link in the folder
    // cannot make two outputs one file, or an output an input.
    std::map<std::string, const BatchFile*> destinations;
    // Both maps point into files, which must stay unchanged while they live. An input listed twice
    // keeps its first entry, so with outputMayBeItsInput only that entry may write over it.
    std::map<std::string, const std::string*> inputs;
    for (const BatchFile& file : files)
        if (std::string identity = inputIdentity(file.input); !identity.empty()) inputs.emplace(identity, &file.input);
    for (const BatchFile& file : files) {
        if (file.output.empty())
            return usageError("'" + printableName(file.input) + "' names no file to name an output after");
        const std::string destination = outputDestination(file.output);
        if (destination.empty()) continue;
        if (const auto input = inputs.find(destination);
            input != inputs.end() && !(outputMayBeItsInput && input->second == &file.input))
            return usageError(sameFileText(file.output, *input->second));
        // A failed emplace leaves the earlier entry in place, which lets the message name both
        // inputs: a/x.scr and b/x.scr would both write x.chk.
        const auto [earlier, isNew] = destinations.emplace(destination, &file);
        if (!isNew)
            return usageError("'" + printableName(earlier->second->input) + "' and '" + printableName(file.input) +
                              "' would both write '" + printableName(file.output) + "'" +
                              (earlier->second->output == file.output
                                   ? ""
                                   : " (as '" + printableName(earlier->second->output) + "', the same file)"));
    }
    return {};
}

// hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
unsigned jobsWanted(const Arguments& arguments) {
    unsigned jobs = 0;
    if (const auto text = arguments.value(JobsOption.name); text && parseJobs(*text, jobs)) return jobs;
    return std::max(1u, std::thread::hardware_concurrency());
}

void runBatch(const std::string& folder, const std::vector<BatchFile>& files, const BatchOptions& options,
              std::ostream& err, Diagnostics& overall, const FileWork& work) {
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // Also an error (ENOTDIR) when the name is there but is not a folder.
        if (error) {
            overall.failWithError(folder, "cannot make the output folder", error.value());
            return;
        }
    }

    BatchReport report(err, files.size(), options.showProgress);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> anyFailed{false};
    // Helpers whose number is this or more stop before their next file.
    std::atomic<std::size_t> kept{std::numeric_limits<std::size_t>::max()};
    // No file is begun before every thread is started and the helpers that
    // go have gone: at a memory limit the stacks would leave the work none.
    enum Phase : int { Starting, Retiring, Working };
    std::atomic<int> phase{Starting};
    const auto worker = [&](std::size_t number) {
        // Returns once the phase is no longer Starting. kept is stored before the phase changes,
        // so a woken helper sees its final value.
        phase.wait(Starting);
        if (number >= kept.load()) return;
        phase.wait(Retiring);
        std::ostringstream messages;
        while (number < kept.load()) {
            // The atomic increment gives each index to one worker only; running past the end just
            // stops that worker.
            const std::size_t i = next++;
            if (i >= files.size()) break;
            messages.str({});
            Diagnostics diagnostics(messages);
            // Running out of memory fails this file alone and the worker goes on. Another
            // exception leaving a helper would end the process.
            try {
                work(files[i], diagnostics);
            } catch (const std::bad_alloc&) {
                diagnostics.failWith(files[i].input, Failure{Failed::Memory, ENOMEM, {}});
            }
            if (diagnostics.anyFailed()) anyFailed = true;
            report.fileDone(messages.str(), diagnostics.anyFailed());
        }
    };
    // Counts the calling thread: 8 jobs for 3 files make 3 threads, two of them helpers.
    const std::size_t threads = std::min<std::size_t>(options.jobs, files.size());
    const ThreadStarter start = options.startThread ? options.startThread : startThread;
    std::vector<std::thread> helpers;
    {
        // Started with the signals held back, the helpers keep them so.
        const CaughtSignalsBlocked blocked;
        for (std::size_t t = 1; t < threads; ++t) {
            Result<std::thread> helper = start([&worker, t] { worker(t); });
            if (helper) {
                helpers.push_back(std::move(helper.value()));
                continue;
            }
            // The system is at a limit (threads, or memory for their
            // stacks): half the helpers go again, so that the work has
            // room, and those left share the rest with this thread.
            kept = 1 + helpers.size() / 2;
            phase = Retiring;
            phase.notify_all();
            // helpers[h] has number h + 1. If 5 helpers run and the next is refused, kept is 3:
            // numbers 1 and 2 stay, 3 to 5 are joined. Joining comes before resize, since
            // destroying a joinable thread terminates the program.
            for (std::size_t h = kept - 1; h < helpers.size(); ++h) helpers[h].join();
            helpers.resize(kept - 1);
            break;
        }
    }
    phase = Working;
    phase.notify_all();
    // The calling thread is number 0, which is below kept in every case, so the files get done
    // even without helpers.
    worker(0);
    for (std::thread& helper : helpers) helper.join();
    report.finish();
    if (anyFailed) overall.noteFailure();
}

}  // namespace blokaro::cli
