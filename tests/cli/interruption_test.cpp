// A run that meets a closed pipe or a thread limit still does every input,
// reports what it can and leaves no temporary file.
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "cli/batch.h"
#include "cli_runner.h"
#include "fixtures.h"

namespace blokaro::test {
namespace {

// Screens that each earn a warning line on standard error (100 bytes long).
std::vector<std::string> shortScreens(const ScratchFolder& folder, int count) {
    std::vector<std::string> inputs;
    const Bytes screen = bytesOf(patternScreen());
    for (int i = 0; i < count; ++i) {
        inputs.push_back(folder / ("in" + std::to_string(i) + ".scr"));
        writeBytes(inputs.back(), Bytes(screen.begin(), screen.begin() + 100 + i));
    }
    return inputs;
}

std::vector<std::string> previewBatch(const std::string& out, const std::vector<std::string>& inputs,
                                      const char* jobs) {
    std::vector<std::string> arguments{"preview", "--output-dir=" + out, "--format=png", jobs};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    return arguments;
}

// preview ... 2>&1 | head -c1: once head is gone, every message meets a closed pipe.
TEST(CliInterruption, AClosedPipeIsAWriteFailureNotTheEnd) {
    ScratchFolder folder;
    const auto inputs = shortScreens(folder, 60);
    const std::string out = folder / "out";
    CliOptions options;
    options.outputToClosedPipe = true;
    options.errorsToClosedPipe = true;
    const CliRun batch = runCli(previewBatch(out, inputs, "--jobs=8"), options);
    EXPECT_EQ(batch.signal, 0);
    EXPECT_EQ(batch.exitCode, 1) << "the warnings were lost";
    const auto written = entriesIn(out);
    EXPECT_EQ(written.size(), inputs.size());
    for (const std::string& name : written) EXPECT_NE(name.front(), '.') << name;

    // An output into the closed pipe is a failure with its reason.
    CliOptions intoPipe;
    intoPipe.outputToClosedPipe = true;
    const CliRun single = runCli({"to-chunk", inputs[0], "/dev/stdout"}, intoPipe);
    EXPECT_EQ(single.signal, 0);
    EXPECT_EQ(single.exitCode, 1);
    EXPECT_NE(single.err.find("blokaro-cli: /dev/stdout: cannot write: Broken pipe\n"), std::string::npos)
        << single.err;
}

// (ulimit -v 400000; blokaro-cli preview --jobs=1024 ...): the thread stacks
// do not fit, and the threads that did start do the rest.
TEST(CliInterruption, ThreadsThatCannotStartLeaveTheWorkToThoseRunning) {
    if (Sanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address space limit";
    ScratchFolder folder;
    const auto inputs = shortScreens(folder, 80);
    const std::string out = folder / "out";
    CliOptions options;
    options.addressSpaceLimit = 400'000'000ul;
    const CliRun run = runCli(previewBatch(out, inputs, "--jobs=1024"), options);
    EXPECT_EQ(run.signal, 0) << run.err.substr(run.err.size() > 300 ? run.err.size() - 300 : 0);
    EXPECT_EQ(run.exitCode, 0);
    const auto written = entriesIn(out);
    EXPECT_EQ(written.size(), inputs.size());
    for (const std::string& name : written) EXPECT_NE(name.front(), '.') << name;
}

bool terminationBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGTERM) == 1;
}

// The same through the batch's own seam: the third thread is refused.
TEST(BatchThreads, ARefusedThreadLeavesItsShareToTheOthers) {
    std::vector<cli::BatchFile> files(50);
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = {"in" + std::to_string(i), "out"};
    cli::BatchOptions options;
    options.jobs = 8;
    int started = 0;
    options.startThread = [&started](std::function<void()> work) -> Result<std::thread> {
        if (++started > 2) return Failure{Failed::Memory, EAGAIN, {}};
        return cli::startThread(std::move(work));
    };
    std::mutex mutex;
    std::multiset<std::string> done;
    std::set<std::thread::id> threads;
    bool helperTakesSignals = false;
    std::ostringstream err;
    cli::Diagnostics overall(err);
    const auto caller = std::this_thread::get_id();
    ASSERT_FALSE(terminationBlocked());
    cli::runBatch("", files, options, err, overall, [&](const cli::BatchFile& file, cli::Diagnostics&) {
        const std::lock_guard<std::mutex> lock(mutex);
        done.insert(file.input);
        threads.insert(std::this_thread::get_id());
        // The signal handler runs in the calling thread only.
        if (std::this_thread::get_id() != caller && !terminationBlocked()) helperTakesSignals = true;
        if (std::this_thread::get_id() == caller && terminationBlocked()) helperTakesSignals = true;
    });
    EXPECT_EQ(done.size(), files.size());
    for (const cli::BatchFile& file : files) EXPECT_EQ(done.count(file.input), 1u) << file.input;
    EXPECT_LE(threads.size(), 3u);
    EXPECT_FALSE(helperTakesSignals);
    EXPECT_FALSE(overall.anyFailed());
    EXPECT_FALSE(terminationBlocked());
}

}  // namespace
}  // namespace blokaro::test
