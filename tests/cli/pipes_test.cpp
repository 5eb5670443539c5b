// Pipes, FIFOs and /dev/stdin are read to their end even when the writer
// pauses; a file-size limit makes a clean, reported failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fixtures.h"
#include "model/conversion.h"

namespace blokaro::test {
namespace {

Bytes chunkOf(const ScreenImage& screen) {
    ChunkImage chunk{};
    convertScreenToChunk(screen, chunk, true, OverflowMode::ClampTo15);
    return bytesOf(chunk);
}

// Feeds a FIFO piece by piece, pausing between pieces, like a slow producer.
class SlowWriter {
public:
    // A late writer opens the FIFO only after the reader has had time to open it.
    SlowWriter(const std::string& fifo, const Bytes& bytes, std::vector<std::size_t> pieces, bool late = false)
        : fifo_(fifo), thread_([this, bytes, pieces, late] {
              if (late) std::this_thread::sleep_for(std::chrono::milliseconds(300));
              const int fd = ::open(fifo_.c_str(), O_WRONLY);  // waits for the reader
              opened_ = true;
              if (fd < 0) return;
              std::size_t at = 0;
              for (const std::size_t piece : pieces) {
                  // A reader that stopped early makes this fail (EPIPE); that is its right.
                  if (::write(fd, bytes.data() + at, piece) != static_cast<ssize_t>(piece)) break;
                  at += piece;
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
              }
              ::close(fd);
          }) {}
    ~SlowWriter() {
        // A reader that gave up before the writer came would leave it waiting
        // in open for ever: a short-lived reader frees it (its writes then fail).
        while (!opened_) {
            const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (reader >= 0) ::close(reader);
        }
        thread_.join();
    }
    SlowWriter(const SlowWriter&) = delete;
    SlowWriter& operator=(const SlowWriter&) = delete;

private:
    const std::string fifo_;
    std::atomic<bool> opened_{false};
    std::thread thread_;
};

class CliPipe : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    ScratchFolder folder;
    const std::string fifo = folder / "pipe.scr";
};

TEST_F(CliPipe, FifoDeliveredInPiecesIsReadToItsEnd) {
    const Bytes screen = bytesOf(patternScreen());
    const struct {
        std::vector<std::size_t> pieces;
        const char* warning;
    } cases[] = {
        {{4096, 2816}, ""},
        {{1, 6911}, ""},
        {{100}, "100 bytes, not 6912; the rest of the screen keeps its start-up content"},
    };
    for (const auto& c : cases) {
        SlowWriter writer(fifo, screen, c.pieces);
        const CliRun run = runCli({"to-chunk", fifo, folder / "out.chk"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, *c.warning ? "blokaro-cli: warning: " + fifo + ": " + c.warning + "\n" : "");
        ScreenImage expected = newScreenImage();
        std::copy(screen.begin(), screen.begin() + static_cast<long>(c.pieces.size() == 1 ? 100 : 6912),
                  expected.begin());
        EXPECT_EQ(readBytes(folder / "out.chk"), chunkOf(expected)) << c.pieces.size();
    }
}

TEST_F(CliPipe, LongPipeWarnsAndIsReadOnlyOneBytePastTheScreen) {
    Bytes bytes = bytesOf(patternScreen());
    bytes.resize(70000, 0xEE);  // more than a pipe holds: the writer is left with the rest
    SlowWriter writer(fifo, bytes, {6912, 63088});
    const CliRun run = runCli({"to-chunk", fifo, folder / "out.chk"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "blokaro-cli: warning: " + fifo + ": more than 6912 bytes; only the first 6912 are used\n");
    EXPECT_EQ(readBytes(folder / "out.chk"), chunkOf(patternScreen()));
}

TEST_F(CliPipe, StandardInputAndTheGifExportReadAPipeToItsEnd) {
    const Bytes screen = bytesOf(flashingScreen());
    {
        SlowWriter writer(fifo, screen, {4096, 2816});
        const CliRun run = runCli({"to-chunk", "/dev/stdin", folder / "out.chk"}, withStandardInput(fifo));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readBytes(folder / "out.chk"), chunkOf(flashingScreen()));
    }
    {
        SlowWriter writer(fifo, screen, {4096, 2816});
        const CliRun run = runCli({"gif", fifo});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err,
                  "blokaro-cli: warning: " + fifo + ": not a regular file; read as the first bytes of a screen\n");
        ScratchFolder reference;
        writeBytes(reference / "pic.scr", screen);
        EXPECT_EQ(runCli({"gif", reference / "pic.scr"}).exitCode, 0);
        EXPECT_EQ(readBytes(folder / "pipe.gif"), readBytes(reference / "pic.gif"));
    }
}

// A picture larger than a pipe holds, through a FIFO whose writer pauses or
// comes late, and through standard input: import reads it to its end.
TEST_F(CliPipe, ImportReadsAPictureFromAFifoOrStandardInputToItsEnd) {
    writeBytes(folder / "pic.scr", bytesOf(patternScreen()));
    ASSERT_EQ(runCli({"preview", folder / "pic.scr", folder / "pic.bmp"}).exitCode, 0);
    const Bytes picture = readBytes(folder / "pic.bmp");
    ASSERT_EQ(picture.size(), 147510u);
    ASSERT_EQ(runCli({"import", folder / "pic.bmp", folder / "expected.chk"}).exitCode, 0);
    const Bytes expected = readBytes(folder / "expected.chk");

    for (const bool late : {false, true}) {
        SlowWriter writer(fifo, picture, {4096, 70000, 73414}, late);
        const CliRun run = runCli({"import", fifo, folder / "out.chk"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readBytes(folder / "out.chk"), expected) << late;
    }
    SlowWriter writer(fifo, picture, {100, 147410});
    const CliRun run = runCli({"import", "/dev/stdin", folder / "stdin.chk"}, withStandardInput(fifo));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "stdin.chk"), expected);
}

// export needs every frame: a pipe that pauses between them still gives all.
TEST_F(CliPipe, ExportReadsEveryFrameOfAPipe) {
    Bytes screens = bytesOf(patternScreen());
    const Bytes second = bytesOf(flashingScreen());
    screens.insert(screens.end(), second.begin(), second.end());
    {
        SlowWriter writer(fifo, screens, {4096, 9728}, true);
        const CliRun run = runCli({"export", fifo, folder / "screens.bin"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readBytes(folder / "screens.bin"), screens);
    }
    // No extension: three chunk frames are told by their size.
    const Bytes chunks(screens.begin(), screens.begin() + 3 * 1536);
    SlowWriter writer(fifo, chunks, {1536, 1536, 1536});
    const CliRun run = runCli({"export", "/dev/stdin", folder / "chunks.bin"}, withStandardInput(fifo));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "chunks.bin"), chunks);
}

// As a shell leaves it, SIGXFSZ would kill the process mid-save; it is
// ignored, so the write fails with EFBIG and is reported.
TEST(CliFileSizeLimit, FailsCleanlyWithTheReasonAndLeavesNoTemporaryFile) {
    ScratchFolder folder;
    writeBytes(folder / "pic.scr", bytesOf(patternScreen()));
    writeBytes(folder / "out.bmp", Bytes(10, 'o'));
    const auto before = folder.entries();
    CliOptions options = withFileSizeLimit(2048);
    options.ignoreFileSizeSignal = false;
    const CliRun run = runCli({"preview", folder / "pic.scr", folder / "out.bmp"}, options);
    EXPECT_EQ(run.signal, 0) << "killed by signal " << run.signal;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "out.bmp") + ": cannot write: File too large\n");
    EXPECT_EQ(folder.entries(), before);
    EXPECT_EQ(readBytes(folder / "out.bmp"), Bytes(10, 'o'));
}

}  // namespace
}  // namespace blokaro::test

namespace blokaro::test {
namespace {

// One rule in every command: a pipe counts as a file of the length it
// delivers, so it is recognised and read as a file of those bytes would be.
TEST(CliPipeRule, EveryCommandTakesAPipeAsAFileOfTheBytesItDelivers) {
    std::signal(SIGPIPE, SIG_IGN);
    ScratchFolder folder;
    const std::string feed = folder / "feed";  // no extension: only its length tells
    ASSERT_EQ(::mkfifo(feed.c_str(), 0600), 0);
    const Bytes screen = bytesOf(patternScreen());
    const Bytes chunk = bytesOf(patternChunk());
    writeBytes(folder / "photo.scr", screen);
    ASSERT_EQ(runCli({"preview", folder / "photo.scr", folder / "photo.bmp"}).exitCode, 0);
    const struct {
        std::vector<std::string> arguments;  // "@in" is the input, "@out" the output
        const Bytes& bytes;
        std::vector<std::string> outputs;  // the files written
    } cases[] = {
        {{"preview", "@in", "@out.png"}, screen, {"@out.png"}},
        {{"preview", "@in", "@out.png"}, chunk, {"@out.png"}},
        {{"edit", "--invert-all", "@in", "@out"}, screen, {"@out"}},
        {{"edit", "--swap-halves", "@in", "@out"}, chunk, {"@out"}},
        {{"split", "@in", "@out"}, screen, {"@out.dat", "@out.atr"}},
        {{"import", "--colours-from=@in", folder / "photo.bmp", "@out.scr"}, screen, {"@out.scr"}},
    };
    writeBytes(folder / "plain", {});
    for (const auto& c : cases) {
        const auto run = [&](const std::string& input, const std::string& output) {
            std::vector<std::string> arguments;
            for (std::string word : c.arguments) {
                if (const auto at = word.find("@in"); at != std::string::npos) word.replace(at, 3, input);
                if (const auto at = word.find("@out"); at != std::string::npos) word.replace(at, 4, output);
                arguments.push_back(word);
            }
            return runCli(arguments);
        };
        writeBytes(folder / "plain", c.bytes);
        const CliRun fromFile = run(folder / "plain", folder / "file");
        ASSERT_EQ(fromFile.exitCode, 0) << c.arguments[0] << ": " << fromFile.err;
        SlowWriter writer(feed, c.bytes, {c.bytes.size() / 2, c.bytes.size() - c.bytes.size() / 2});
        const CliRun fromPipe = run(feed, folder / "pipe");
        EXPECT_EQ(fromPipe.exitCode, 0) << c.arguments[0] << ": " << fromPipe.err;
        EXPECT_EQ(fromPipe.err, "") << c.arguments[0];
        for (std::string output : c.outputs) {
            output.replace(0, 4, "");
            EXPECT_EQ(readBytes(folder / ("pipe" + output)), readBytes(folder / ("file" + output)))
                << c.arguments[0] << " " << output;
            EXPECT_FALSE(readBytes(folder / ("pipe" + output)).empty()) << c.arguments[0];
            // The next case writes another kind, which an old output would refuse.
            std::filesystem::remove(folder / ("pipe" + output));
            std::filesystem::remove(folder / ("file" + output));
        }
    }

    // Endless bytes are a file longer than any picture: no kind of its own, a screen's start where one is wanted.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"preview", "/dev/zero", folder / "zero.png"},
          {"split", "/dev/zero", folder / "z"},
          {"edit", "--invert-data", "/dev/zero", folder / "zero.scr"}}) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_EQ(run.err, "blokaro-cli: /dev/zero: not a screen or chunk picture\n") << arguments[0];
    }
    writeBytes(folder / "c.chk", chunk);
    const CliRun colours = runCli({"to-screen", "--colours-from=/dev/zero", folder / "c.chk", folder / "z.scr"});
    EXPECT_EQ(colours.exitCode, 0);
    EXPECT_EQ(colours.err, "blokaro-cli: warning: /dev/zero: more than 6912 bytes; only the first 6912 are used\n");
}

// What went wrong, where the system's words alone would mislead.
TEST(CliWriteMessages, AFifoWithoutReaderAndAFolderThatTakesNoTemporaryFile) {
    ScratchFolder folder;
    writeBytes(folder / "s.scr", bytesOf(patternScreen()));
    const std::string fifo = folder / "fifo.chk";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CliRun run = runCli({"to-chunk", folder / "s.scr", fifo});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + fifo + ": cannot write: no reader has the pipe open\n");

    // A file that may be written, in a folder that may not.
    const std::string locked = folder / "locked";
    std::filesystem::create_directory(locked);
    writeBytes(locked + "/out.chk", Bytes(3, 'o'));
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    CliOptions options;
    options.obeyPermissionBits = true;  // root would write there regardless
    run = runCli({"to-chunk", folder / "s.scr", locked + "/out.chk"}, options);
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + locked +
                           "/out.chk: cannot write: the folder cannot take the temporary file: Permission denied\n");
    EXPECT_EQ(readBytes(locked + "/out.chk"), Bytes(3, 'o'));
    EXPECT_EQ(entriesIn(locked), std::vector<std::string>{"out.chk"});
}

}  // namespace
}  // namespace blokaro::test
