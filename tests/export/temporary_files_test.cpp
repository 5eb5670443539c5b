// A save interrupted by a signal leaves neither a temporary file nor a
// changed target, and the process still ends by that signal.
#include "export/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "export/safe_file.h"
#include "export/split_screen.h"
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
            if (split) return std::string("saved");
            return split.failedFile + ": " + split.save.failure().reason();
        },
        options);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.text, (folder / "part.dat") + ": File too large");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"part.atr"});
    EXPECT_EQ(test::readText(folder / "part.atr"), "old attributes");
}

}  // namespace
}  // namespace blokaro::test

namespace blokaro::test {
namespace {

// Whether the scratch folder's file system makes unnamed files at all.
bool unnamedFilesWork(const ScratchFolder& folder) {
    const int fd = ::open(folder.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Both ways a temporary file is made: unnamed, and named at once where
// the file system (here: the seam) refuses unnamed files.
class TemporaryFileWays : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        refuseUnnamed = GetParam();
        if (!refuseUnnamed && !unnamedFilesWork(folder)) GTEST_SKIP() << "no O_TMPFILE on this file system";
        test::writeText(target, "old");
    }
    ScratchFolder folder;
    const std::string target = folder / "pic.scr";
    bool refuseUnnamed = false;
};

// Until the rename, the folder shows the temporary file only when it had
// to be named at once; either way the save completes and leaves nothing.
TEST_P(TemporaryFileWays, ASaveInFlightIsSeenOnlyWhereItMustBeNamed) {
    saveSeams().refuseUnnamedFiles = refuseUnnamed;
    {
        SafeFileSave save(target);
        ASSERT_NE(save.stream(), nullptr);
        ASSERT_TRUE(writeAll(save.stream(), "new", 3));
        ASSERT_TRUE(save.finish());
        EXPECT_EQ(test::entriesIn(folder.path()).size(), refuseUnnamed ? 2u : 1u);
        EXPECT_EQ(save.temporaryPath().empty(), !refuseUnnamed);
        ASSERT_TRUE(save.commit());
    }
    EXPECT_EQ(test::readText(target), "new");
    {
        SafeFileSave dropped(target);  // dropped before its commit
        ASSERT_TRUE(writeAll(dropped.stream(), "lost", 4));
    }
    saveSeams().refuseUnnamedFiles = false;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pic.scr"});
    EXPECT_EQ(test::readText(target), "new");
}

// A signal that comes just as the file gets its name (at its creation, or
// before the rename for an unnamed file) is held back until the file is on
// the list: the handler then removes it.
TEST_P(TemporaryFileWays, ASignalBetweenNamingAndListingLeavesNothing) {
    const bool refuse = refuseUnnamed;
    const test::ChildOutcome outcome = test::runInChild([&] {
        installSaveSignalHandlers();
        saveSeams().refuseUnnamedFiles = refuse;
        saveSeams().afterCreating = [](const std::string&) { std::raise(SIGTERM); };
        SafeFileSave save(target);
        if (save.stream() == nullptr || !writeAll(save.stream(), "new", 3)) return std::string("no save");
        static_cast<void>(save.commit());
        return std::string("survived");
    });
    EXPECT_EQ(outcome.signal, SIGTERM) << outcome.text;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pic.scr"});
    EXPECT_EQ(test::readText(target), "old");
}

// The split's link to the old .dat has the same moment.
TEST_P(TemporaryFileWays, ASignalAsTheSplitKeepsItsOldDataLeavesNothing) {
    test::writeText(folder / "part.dat", "old bitmap");
    const bool refuse = refuseUnnamed;
    const test::ChildOutcome outcome = test::runInChild([&] {
        installSaveSignalHandlers();
        saveSeams().refuseUnnamedFiles = refuse;
        int names = 0;
        saveSeams().afterCreating = [&names, refuse](const std::string&) {
            // Named files: .dat, .atr, then the link. Unnamed: the link, then the two names before the renames.
            if (++names == (refuse ? 3 : 1)) std::raise(SIGTERM);
        };
        const SplitResult split = saveSplitScreen(newScreenImage(), folder / "part");
        return std::string(split ? "survived" : "failed");
    });
    EXPECT_EQ(outcome.signal, SIGTERM) << outcome.text;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"part.dat", "pic.scr"}));
    EXPECT_EQ(test::readText(folder / "part.dat"), "old bitmap");
}

INSTANTIATE_TEST_SUITE_P(Ways, TemporaryFileWays, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& way) {
                             return way.param ? "NamedAtOnce" : "Unnamed";
                         });

// Not even SIGKILL, which no handler sees, leaves an unnamed temporary file.
TEST(SaveSignals, AKilledSaveLeavesNoUnnamedFileBehind) {
    ScratchFolder folder;
    if (!unnamedFilesWork(folder)) GTEST_SKIP() << "no O_TMPFILE on this file system";
    const std::string target = folder / "pic.scr";
    test::writeText(target, "old");
    const test::ChildOutcome outcome = test::runInChild([&] {
        SafeFileSave save(target);
        const std::string content(6912, 'n');
        if (!writeAll(save.stream(), content.data(), content.size()) || !save.finish()) return std::string("no save");
        std::raise(SIGKILL);
        return std::string("survived");
    });
    EXPECT_EQ(outcome.signal, SIGKILL) << outcome.text;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pic.scr"});
    EXPECT_EQ(test::readText(target), "old");
}

// The folder is synced once the new name is in it: after the rename, and
// after each of the split's two renames.
TEST(SafeFileSync, TheFolderIsSyncedAfterEachRename) {
    ScratchFolder folder;
    const std::string target = folder / "pic.scr";
    std::vector<std::string> synced;
    std::vector<std::string> contentWhenSynced;
    saveSeams().afterFolderSync = [&](const std::string& synchronised) {
        synced.push_back(synchronised);
        contentWhenSynced.push_back(test::readText(target) + "|" + test::readText(folder / "part.atr"));
    };
    ASSERT_TRUE(writeWholeFile(target, reinterpret_cast<const std::uint8_t*>("new"), 3));
    EXPECT_EQ(synced, std::vector<std::string>{folder.path().string()});
    EXPECT_EQ(contentWhenSynced, std::vector<std::string>{"new|"});
    synced.clear();
    ASSERT_TRUE(saveSplitScreen(newScreenImage(), folder / "part"));
    saveSeams().afterFolderSync = nullptr;
    EXPECT_EQ(synced, std::vector<std::string>(2, folder.path().string()));
    EXPECT_EQ(contentWhenSynced.back().size(), 4u + ScreenAttributeCount);  // the second after the .atr's rename
}

}  // namespace
}  // namespace blokaro::test
