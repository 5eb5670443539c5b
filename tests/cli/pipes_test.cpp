// Pipes, FIFOs and /dev/stdin are read to their end even when the writer
// pauses; a file-size limit makes a clean, reported failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fixtures.h"
#include "model/conversion.h"

namespace blokaro::test {
namespace {

Bytes chunkOf(const ScreenImage& screen) {
    ChunkImage chunk{};
    convertScreenToChunk(screen, chunk, true, OverflowMode::ClampTo15, buildLineOffsetTable());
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
