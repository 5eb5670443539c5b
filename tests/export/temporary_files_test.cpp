// A save interrupted by a signal leaves neither a temporary file nor a
// changed target, and the process still ends by that signal.
#include "export/temporary_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "export/safe_file.h"
#include "export/split_files.h"
#include "export_test_support.h"

namespace blokaro::test {
namespace {

TEST(SaveSignals, InterruptedSaveRemovesItsTemporaryFileAndEndsByTheSignal) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchFolder folder;
        const std::string target = folder / "pic.scr";
        test::writeText(target, "old");
        const test::ChildOutcome outcome = test::runInChild([&] {
            installSaveSignalHandlers();
            saveSeams().refuseUnnamedFiles = true;  // a file system that names the temporary file at once
            SafeFileSave save(target);
            const std::string content(6912, 'n');
            if (!writeAll(save.stream(), content.data(), content.size()) || !save.finish())
                return std::string("no save");
            // Written, synced and closed: only the rename is left when the signal comes.
            if (test::entriesIn(folder.path()).size() != 2) return std::string("no temporary file");
            std::raise(signal);
            return std::string("survived");
        });
        EXPECT_EQ(outcome.signal, signal) << outcome.text;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"pic.scr"}) << "signal " << signal;
        EXPECT_EQ(test::readText(target), "old");
    }
}

// As in a batch of many jobs: saves in flight on many threads at once, more
// than a small fixed list would hold, all go when the signal comes.
TEST(SaveSignals, EverySaveInFlightOnEveryThreadGoesAtTheSignal) {
    constexpr int Saves = 200;
    ScratchFolder folder;
    std::vector<std::string> expected;
    for (int i = 0; i < Saves; ++i) {
        test::writeText(folder / ("pic" + std::to_string(i)), "old");
        expected.push_back("pic" + std::to_string(i));
    }
    std::sort(expected.begin(), expected.end());
    const test::ChildOutcome outcome = test::runInChild([&] {
        installSaveSignalHandlers();
        saveSeams().refuseUnnamedFiles = true;
        std::atomic<int> ready{0};
        std::atomic<bool> failed{false};
        for (int i = 0; i < Saves; ++i) {
            std::thread([&, i] {
                SafeFileSave save(folder / ("pic" + std::to_string(i)));
                const std::string content(100, 'n');
                if (!writeAll(save.stream(), content.data(), content.size()) || !save.finish()) failed = true;
                ++ready;
                for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // until the signal ends it all
            }).detach();
        }
        while (ready.load() < Saves) std::this_thread::yield();
        if (failed) return std::string("no save");
        if (test::entriesIn(folder.path()).size() != 2 * Saves) return std::string("temporary files missing");
        std::raise(SIGTERM);
        return std::string("survived");
    });
    EXPECT_EQ(outcome.signal, SIGTERM) << outcome.text;
    EXPECT_EQ(folder.entries(), expected);
    for (int i = 0; i < Saves; i += 37) EXPECT_EQ(test::readText(folder / ("pic" + std::to_string(i))), "old");
}

TEST(SaveSignals, ASignalTheParentIgnoresStaysIgnored) {
    const test::ChildOutcome outcome = test::runInChild([] {
        std::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        installSaveSignalHandlers();
        std::raise(SIGHUP);
        return std::string("still here");
    });
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.text, "still here");
}

TEST(SaveSignals, FileSizeLimitFailsTheSaveInsteadOfKillingTheProcess) {
    ScratchFolder folder;
    test::writeText(folder / "part.atr", "old attributes");
    test::ChildOptions options;
    options.fileSizeLimit = 1024;
    options.ignoreFileSizeSignal = false;
    const test::ChildOutcome outcome = test::runInChild(
        [&] {
            installSaveSignalHandlers();
            const SplitResult split = saveSplitScreen(newScreenImage(), folder / "part");
            return split.failedFile + ": " + split.save.reason();
        },
        options);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.text, (folder / "part.dat") + ": File too large");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"part.atr"});
    EXPECT_EQ(test::readText(folder / "part.atr"), "old attributes");
}

}  // namespace
}  // namespace blokaro::test
