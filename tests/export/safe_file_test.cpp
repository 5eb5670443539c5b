// Whole-file saves: the target ends up either complete and new or untouched.
#include "export/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "export_test_support.h"
#include "permission_bits.h"

namespace blokaro::test {
namespace {

using test::entriesIn;
using test::readText;
using test::ScratchFolder;
using test::writeText;

// Checks writeWholeFile and writeFileSafely against real files, links, FIFOs, pipes and devices.
// Most tests save through saveText into a fresh scratch folder, then compare the target's content
// and the folder's entries, so a damaged target or a leftover temporary file shows. The fault
// tests pass a stream opener that breaks on a plan, and one test forks a child to have permission
// bits obeyed. Names that lead to a device, pipe or open descriptor must be written through, while
// regular files are replaced whole.
bool saveText(const std::string& path, const std::string& text) {
    return writeWholeFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()).ok();
}

// Follows links, because stat does. The mask 07777 drops the file type from st_mode and keeps the
// nine permission bits with setuid, setgid and sticky. A failed stat is reported as a test failure
// and yields 0 from the zeroed struct.
mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Needs lstat: stat would follow the link and describe the file behind it. A missing path gives
// false.
bool isSymlink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Returns the text stored in the link, without resolving it. readlink adds no terminating NUL and
// reports only a length, so the buffer is cut to that length; an error gives an empty string.
std::string linkText(const std::string& path) {
    std::string text(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}

// The umask is process-wide: set a known one for a test and put the old one back.
class ScopedUmask {
public:
    // umask has no pure read: setting the new mask is what returns the old one, which the
    // destructor puts back even when an ASSERT leaves the test early.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(SafeFileTest, SavesReplaceWholeFilesAndLeaveNothingBeside) {
    ScratchFolder folder;
    const std::string target = folder / "pic.scr";
    ASSERT_TRUE(saveText(target, "a longer first content"));
    EXPECT_EQ(readText(target), "a longer first content");
    ASSERT_TRUE(saveText(target, "short"));
    EXPECT_EQ(readText(target), "short");  // no tail of the first save
    // A null pointer with length 0 is a valid save: it must succeed and empty the file, not leave
    // "short" in place.
    ASSERT_TRUE(writeWholeFile(target, nullptr, 0));
    EXPECT_EQ(readText(target), "");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pic.scr"});
}

TEST(SafeFileTest, BareNameSavesIntoTheCurrentFolder) {
    ScratchFolder folder;
    const std::string previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before the first ASSERT.
    // An early return in between would leave later tests running inside this scratch folder.
    std::filesystem::current_path(folder.path());
    const bool saved = saveText("bare.chk", "bytes");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(readText(folder / "bare.chk"), "bytes");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"bare.chk"});
}

TEST(SafeFileTest, NewFileGetsThePermissionsOfAPlainCreate) {
    ScratchFolder folder;
    // The masks lead to 0644, 0640 and 0666. to_string prints them in decimal, so 022 gives the
    // names "plain18" and "saved18", and no two rounds share a file.
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
        ScopedUmask scoped(mask);
        const std::string plain = folder / ("plain" + std::to_string(mask));
        const std::string saved = folder / ("saved" + std::to_string(mask));
        // The reference file: open with mode 0666 lets the kernel apply the umask, as for any
        // ordinary program that creates a file.
        const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(saveText(saved, "x"));
        EXPECT_EQ(permissionsOf(saved), permissionsOf(plain)) << "umask " << mask;
        EXPECT_EQ(permissionsOf(saved), 0666 & ~mask);
    }
}

TEST(SafeFileTest, ReplacedFileKeepsItsPermissions) {
    ScratchFolder folder;
    const std::string target = folder / "kept.bmp";
    writeText(target, "old");
    // Under the common umask 022 a new file would get 0644, so finding 0640 afterwards shows that
    // the mode came from the old file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(saveText(target, "new"));
    EXPECT_EQ(readText(target), "new");
    EXPECT_EQ(permissionsOf(target), 0640u);
}

TEST(SafeFileTest, LongestFileNameStillSaves) {
    ScratchFolder folder;
    // 255 bytes is the usual limit for one name on Linux. A temporary name made by adding to the
    // target's name would exceed it and fail with ENAMETOOLONG. The second save covers the case
    // where the long name already exists.
    const std::string target = folder / std::string(255, 'n');
    ASSERT_TRUE(saveText(target, "long"));
    ASSERT_TRUE(saveText(target, "longer"));
    EXPECT_EQ(readText(target), "longer");
    EXPECT_EQ(folder.entries().size(), 1u);
}

TEST(SafeFileTest, UnusableTargetsFailWithoutWriting) {
    ScratchFolder folder;
    writeText(folder / "file", "regular");
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0755), 0);
    // Taken after the setup, so it holds "file" and "folder". Comparing after each target shows
    // which one left something behind.
    const std::vector<std::string> before = folder.entries();
    const std::string cases[] = {
        "",
        folder / "missing/pic.png",  // no such folder
        folder / "file/pic.png",     // a regular file where a folder should be
        folder / "folder",           // the target is a folder
        folder / "folder/",
        folder / "missing/",
    };
    for (const std::string& target : cases) {
        EXPECT_FALSE(saveText(target, "content")) << target;
        EXPECT_EQ(folder.entries(), before) << target;
    }
    EXPECT_EQ(readText(folder / "file"), "regular");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder"));
    // The target "folder/" could also go wrong inside the folder, so its content is looked at
    // separately.
    EXPECT_TRUE(entriesIn(folder / "folder").empty());
}

// Runs the saves in a child that obeys permission bits even as root, which
// writes regardless of them. The bits of the saves that succeeded come back
// as the child's exit code.
int savesThatSucceeded(const std::vector<std::string>& targets) {
    // Bit i stands for targets[i]: if the first and third saves succeed, the result is 1 | 4 = 5.
    // Bit 7 is taken by the failure code 0x80, so at most seven targets fit.
    const auto trySaves = [&targets] {
        int succeeded = 0;
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (saveText(targets[i], "new")) succeeded |= 1 << i;
        return succeeded;
    };
    const pid_t child = ::fork();
    // _exit ends the child without running destructors or exit handlers, so the copy of the
    // caller's ScratchFolder is not destroyed there. If permission bits can't be enforced, 0x80
    // comes back instead of a 0 that would look like a pass.
    if (child == 0) ::_exit(obeyPermissionBits() ? trySaves() : 0x80);
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal also gives 0x80, which the
    // caller's comparison with 0 rejects.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 0x80;
    return WEXITSTATUS(status);
}

TEST(SafeFileTest, ReadOnlyFolderAndFileAreLeftAlone) {
    ScratchFolder folder;
    const std::string locked = folder / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    writeText(locked + "/old.chk", "old");
    writeText(folder / "readonly.chk", "kept");
    ASSERT_EQ(::chmod((folder / "readonly.chk").c_str(), 0444), 0);
    // The write bit goes last, because creating old.chk needs it. It comes back right after the
    // saves, since removing entries from the folder needs it too.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // Expects 0, no save succeeded. A result of 2 would mean that only fresh.chk got through, and
    // 4 that the read-only file was replaced although its own folder is writable.
    EXPECT_EQ(savesThatSucceeded({locked + "/old.chk", locked + "/fresh.chk", folder / "readonly.chk"}), 0);
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(entriesIn(locked), std::vector<std::string>{"old.chk"});
    EXPECT_EQ(readText(locked + "/old.chk"), "old");
    EXPECT_EQ(readText(folder / "readonly.chk"), "kept");
}

// Failures part-way through, injected between the writer and the file.
struct FaultCase {
    const char* name;
    // SIZE_MAX means the stream refuses nothing.
    std::size_t acceptBytes;
    bool failOnClose;
    // False makes the writer report failure although its bytes went through.
    bool writerSucceeds;
    int error;  // what the failed save reports
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class SafeFileFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SafeFileFaultTest, FailedSaveLeavesOldTargetAndNoTemporaryFile) {
    const FaultCase& fault = GetParam();
    const std::string content(20000, 'N');  // more than one stdio buffer
    // Without an old target nothing may appear; with one, the old content must survive.
    for (const bool targetExists : {false, true}) {
        ScratchFolder folder;
        const std::string target = folder / "pic.scr";
        if (targetExists) {
            writeText(target, "old content");
        }
        const std::vector<std::string> before = folder.entries();
        test::FaultPlan plan;
        plan.acceptBytes = fault.acceptBytes;
        plan.failOnClose = fault.failOnClose;
        const Result<void> saved = writeFileSafely(
            target,
            [&](std::FILE* stream) {
                // writeAll runs first whatever the flag says, so in the WriterReportsFailure case
                // the bytes are written and the save must still be dropped on the writer's word
                // alone.
                return writeOutcome(writeAll(stream, content.data(), content.size()) && fault.writerSucceeds);
            },
            test::faultyStreamOpener(plan));
        // ASSERT rather than EXPECT, because the next line reads failure(), which has a meaning
        // only for a failed save.
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.failure().error, fault.error) << saved.failure().reason();
        EXPECT_LE(plan.accepted, content.size());
        EXPECT_EQ(folder.entries(), before) << "target existed: " << targetExists;
        if (targetExists) {
            EXPECT_EQ(readText(target), "old content");
        }
    }
}

// The limits are set against the 20000 bytes of content: 0 refuses the first byte, 5000 stops
// part-way, and 19999 loses just the last one. With CloseFails every write is accepted, so the
// error shows up only if the result of fclose is checked.
INSTANTIATE_TEST_SUITE_P(Faults, SafeFileFaultTest,
                         ::testing::Values(FaultCase{"DiskFullAtOnce", 0, false, true, ENOSPC},
                                           FaultCase{"DiskFullPartWay", 5000, false, true, ENOSPC},
                                           FaultCase{"DiskFullAtLastByte", 19999, false, true, ENOSPC},
                                           FaultCase{"CloseFails", SIZE_MAX, true, true, EIO},
                                           FaultCase{"WriterReportsFailure", SIZE_MAX, false, false, EIO}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The counterpart to the fault cases: with a default plan the same injected stream must save all
// 20000 bytes, so the failures above come from the planned faults and not from the opener itself.
TEST(SafeFileTest, InjectedStreamThatWorksSavesEverything) {
    ScratchFolder folder;
    test::FaultPlan plan;
    const std::string content(20000, 'Y');
    ASSERT_TRUE(writeFileSafely(
        folder / "ok.bin",
        [&](std::FILE* stream) {
            return writeOutcome(std::fwrite(content.data(), 1, content.size(), stream) == content.size());
        },
        test::faultyStreamOpener(plan)));
    EXPECT_EQ(plan.accepted, content.size());
    EXPECT_EQ(readText(folder / "ok.bin"), content);
}

TEST(SafeFileTest, ThrowingWriterLeavesNoTemporaryFile) {
    ScratchFolder folder;
    const std::string target = folder / "pic.chk";
    writeText(target, "old");
    EXPECT_THROW(static_cast<void>(writeFileSafely(target,
                                                   [](std::FILE* stream) -> Result<void> {
                                                       // Puts bytes into the stream before the throw, so
                                                       // the exception arrives with a save under way. The
                                                       // lambda spells out its return type because a body
                                                       // that only throws would deduce void.
                                                       std::fputs("partial", stream);
                                                       throw std::runtime_error("writer gave up");
                                                   })),
                 std::runtime_error);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pic.chk"});
    EXPECT_EQ(readText(target), "old");
}

TEST(SafeFileTest, DeviceTargetIsWrittenInPlaceNeverReplaced) {
    struct stat device {};
    if (::stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode)) {
        GTEST_SKIP() << "no /dev/full here";
    }
    ScratchFolder folder;
    const std::string link = folder / "full-link";
    ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
    // Once by its own name and once through a link, since following the link must end in the same
    // in-place write.
    for (const std::string& target : {std::string("/dev/full"), link}) {
        EXPECT_FALSE(saveText(target, std::string(6912, 'x'))) << target;  // the device reports ENOSPC
        struct stat after {};
        ASSERT_EQ(::stat("/dev/full", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        // A regular file renamed over the device would fail the S_ISCHR check; a different device
        // node would show here as another device number.
        EXPECT_EQ(after.st_rdev, device.st_rdev);
    }
    EXPECT_TRUE(isSymlink(link));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"full-link"});
    // Nothing was left beside the device either.
    for (const std::string& name : entriesIn("/dev")) {
        // rfind with position 0 can match only at the start, so this rejects names that begin with
        // ".full.".
        EXPECT_NE(name.rfind(".full.", 0), 0u) << name;
    }
}

TEST(SafeFileTest, FifoWithoutReaderFailsAtOnce) {
    ScratchFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing normally blocks until a reader comes. The save runs on its own
    // thread so that the test can give up waiting after five seconds.
    auto save = std::async(std::launch::async, [&] { return saveText(fifo, "nobody listens"); });
    if (save.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Free the blocked writer so the test can end, then report the hang.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        save.wait();
        ::close(reader);
        FAIL() << "save to a FIFO without a reader blocked";
    }
    EXPECT_FALSE(save.get());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pipe"});
}

// /dev/stdout on a pipe is a link whose text is "pipe:[N]", no file name:
// the bytes still go down the pipe.
TEST(SafeFileTest, LinkToAPipeWritesIntoThePipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string link = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string text(64, '\0');
    // Doubles as the check that /proc exists and that its link text has the "pipe:" form this test
    // is about.
    if (::readlink(link.c_str(), text.data(), text.size()) <= 0 || text.rfind("pipe:", 0) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        GTEST_SKIP() << "no /proc links to pipes here";
    }
    // Nothing reads until the save has returned, so larger content could fill the pipe and block
    // the save for good.
    const std::string content(4000, 'p');  // fits in the pipe buffer
    EXPECT_TRUE(saveText(link, content));
    ::close(ends[1]);
    // read returns 0 only when no write end is open, which is why ends[1] is closed first. A
    // descriptor left open by the save would keep this loop waiting.
    std::string received;
    char buffer[1024];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    EXPECT_EQ(received, content);
}

// "blokaro-cli to-chunk pic.scr /dev/stdout >> all.chk": the bytes go where
// the descriptor points, after what is there, and the file stays the same file.
TEST(SafeFileTest, NameOfAnOpenDescriptorWritesThroughIt) {
    ScratchFolder folder;
    const std::string file = folder / "all.chk";
    writeText(file, "old ");
    for (const std::string& prefix : {std::string("/proc/self/fd/"), std::string("/dev/fd/")}) {
        // O_APPEND stands for the shell's ">>": what is written through this descriptor goes after
        // the present content.
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat before {};
        ASSERT_EQ(::fstat(fd, &before), 0);
        // Each round writes its own prefix, so the final text tells which name worked and in what
        // order.
        EXPECT_TRUE(saveText(prefix + std::to_string(fd), prefix + " "));
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        // A rename over the file would give its name another inode, and the open descriptor would
        // still point to the old one.
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written";
        ::close(fd);
    }
    EXPECT_EQ(readText(file), "old /proc/self/fd/ /dev/fd/ ");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"all.chk"});
}

TEST(SafeFileTest, FifoWithReaderReceivesTheBytesAndStaysAFifo) {
    ScratchFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader must be there before the save. O_NONBLOCK keeps this open from waiting for a
    // writer, which would never come on this single thread.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string content(6912, 's');  // fits in the pipe buffer
    EXPECT_TRUE(saveText(fifo, content));
    // One byte more than was sent, so a surplus byte would show in the comparison.
    std::string received(content.size() + 1, '\0');
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(received, content);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"pipe"});
}

// Links are followed: the file pointed to is replaced, the link stays as it was.
struct LinkCase {
    const char* name;
    // The table is built before any scratch folder exists, so an absolute link can't be written
    // out there.
    const char* linkTo;  // "@" stands for the scratch folder
    bool targetExists;
};

void PrintTo(const LinkCase& link, std::ostream* out) { *out << link.name; }

class SafeFileLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SafeFileLinkTest, LinkStaysAndItsTargetIsReplaced) {
    const LinkCase& link = GetParam();
    ScratchFolder folder;
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0755), 0);
    const std::string real = folder / "real/pic.png";
    if (link.targetExists) {
        writeText(real, "old picture");
    }
    std::string text = link.linkTo;
    // "@/real/pic.png" becomes the scratch folder's path followed by "/real/pic.png"; other texts
    // are used as they are.
    if (text.front() == '@') {
        text = folder.path().string() + text.substr(1);
    }
    // In the Chain case "link" leads to "inner" and that to real/pic.png, so two links have to be
    // followed. The other cases leave "inner" unused.
    ASSERT_EQ(::symlink("real/pic.png", (folder / "inner").c_str()), 0);  // for chains
    ASSERT_EQ(::symlink(text.c_str(), (folder / "link").c_str()), 0);
    // Listed after both links are made, so any entry added later comes from the save.
    const std::vector<std::string> outer = folder.entries();

    ASSERT_TRUE(saveText(folder / "link", "new picture"));
    EXPECT_TRUE(isSymlink(folder / "link"));
    EXPECT_EQ(linkText(folder / "link"), text);
    EXPECT_EQ(readText(real), "new picture");
    EXPECT_EQ(folder.entries(), outer);
    // The replaced file lives in this folder, so a leftover temporary file may lie here and not
    // beside the link.
    EXPECT_EQ(entriesIn(folder / "real"), std::vector<std::string>{"pic.png"});
}

// Relative texts count from the folder that holds the link, not from the working folder. In the
// Dangling case the folder "real" exists but pic.png does not, so the save has to create it
// through the link.
INSTANTIATE_TEST_SUITE_P(Links, SafeFileLinkTest,
                         ::testing::Values(LinkCase{"Relative", "real/pic.png", true},
                                           LinkCase{"Absolute", "@/real/pic.png", true},
                                           LinkCase{"Dangling", "real/pic.png", false},
                                           LinkCase{"Chain", "inner", true},
                                           LinkCase{"ThroughParent", "real/../real/pic.png", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// "a" leads to "b" and back, so there is no final file. The save must give up with a failure,
// neither following the links forever nor replacing one of them with a regular file.
TEST(SafeFileTest, LinkLoopFailsWithoutWriting) {
    ScratchFolder folder;
    ASSERT_EQ(::symlink("b", (folder / "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (folder / "b").c_str()), 0);
    EXPECT_FALSE(saveText(folder / "a", "x"));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(isSymlink(folder / "a"));
}

}  // namespace
}  // namespace blokaro::test
