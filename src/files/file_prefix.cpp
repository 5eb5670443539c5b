/*
 * Reads the first bytes of a file under one process-wide waiting mode. setSlowFileReads stores the
 * mode and readStart loads it before each open, so a change affects later reads only. A failure to
 * open comes back as an empty optional with errno set; a failure after opening stays in
 * FileStart::error, which readFilePrefixCount discards and readFileStart passes on.
 */
#include "files/file_prefix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace blokaro {

namespace {

std::atomic<SlowFileReads> slowFileReads{SlowFileReads::TakeWhatIsThere};

// Reads until count bytes arrived, the end, (without waiting) nothing is
// there, or an error, whose errno goes to error.
std::size_t readUpTo(int fd, std::uint8_t* buffer, std::size_t count, int& error) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, buffer + done, count - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            // A signal interrupted the call before any byte came, so the same request is repeated.
            continue;
        } else {
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
            break;  // keep what arrived
        }
    }
    return done;
}

std::optional<FileStart> readStart(const std::string& path, std::uint8_t* buffer, std::size_t n, bool probe) {
    const bool wait = slowFileReads.load() == SlowFileReads::WaitForData;
    // Non-blocking, so a FIFO without a writer or a terminal cannot stall the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK));
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        // close may overwrite errno, so the reason is put back after it for the caller to read.
        errno = error;
        return std::nullopt;
    }
    FileStart start;
    start.count = readUpTo(fd, buffer, n, start.error);
    std::uint8_t beyond = 0;
    // The && chain reads the extra byte only when all n bytes arrived without error; a file that
    // ends at n gives 0 here, so longer is false.
    start.longer = probe && start.error == 0 && start.count == n && readUpTo(fd, &beyond, 1, start.error) == 1;
    ::close(fd);
    return start;
}

}  // namespace

void setSlowFileReads(SlowFileReads reads) { slowFileReads.store(reads); }

std::optional<std::size_t> readFilePrefixCount(const std::string& path, std::uint8_t* buffer, std::size_t n) {
    const auto start = readStart(path, buffer, n, false);
    if (!start) return std::nullopt;
    return start->count;
}

std::optional<FileStart> readFileStart(const std::string& path, std::uint8_t* buffer, std::size_t n, bool probe) {
    return readStart(path, buffer, n, probe);
}

}  // namespace blokaro
