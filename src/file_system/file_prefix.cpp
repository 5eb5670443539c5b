/*
 * Opens a file by path and reads its first bytes with POSIX calls, reporting failures as Result
 * values. Both public readers go through readStart, which opens, reads, optionally probes one byte
 * further and closes again. They differ in what becomes of a read error: readFilePrefixCount drops
 * it and keeps the count, while readFileStart turns it into a Reading failure.
 */
#include "file_system/file_prefix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace blokaro {

namespace {

// Reads until count bytes arrived, the end, (without waiting) nothing is
// there, or an error, whose errno goes to error.
std::size_t readUpTo(int fd, std::uint8_t* buffer, std::size_t count, int& error) {
    std::size_t done = 0;
    while (done < count) {
        // One call may return fewer bytes than asked, as pipes do, so the next continues at buffer
        // + done. A count of 0 makes no call, so buffer may then be null.
        const ssize_t got = ::read(fd, buffer + done, count - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
            break;  // keep what arrived
        }
    }
    return done;
}

struct ReadStart {
    FileStart start;
    int error = 0;  // the errno of a failed read, else 0
};

Result<ReadStart> readStart(const std::string& path, std::uint8_t* buffer, std::size_t n, SlowFileReads reads,
                            bool probe) {
    const Result<int> fd = openForReading(path, reads);
    if (!fd) return fd.failure();
    ReadStart read;
    read.start.count = readUpTo(fd.value(), buffer, n, read.error);
    std::uint8_t beyond = 0;
    // The probe runs only after a full, error-free read: with n = 100, a 100-byte file gives false
    // and a 101-byte file true. A failing probe leaves its errno in read.error too.
    read.start.longer =
        probe && read.error == 0 && read.start.count == n && readUpTo(fd.value(), &beyond, 1, read.error) == 1;
    ::close(fd.value());
    return read;
}

}  // namespace

Result<int> openForReading(const std::string& path, SlowFileReads reads) {
    // Non-blocking, so a FIFO without a writer or a terminal cannot stall the window.
    const int nonBlocking = reads == SlowFileReads::WaitForData ? 0 : O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | nonBlocking);
    if (fd < 0) return Failure{Failed::Opening, errno, {}};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // info starts zeroed, so after a failed fstat the folder test is false and errno is taken,
        // saved before close can change it.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return Failure{Failed::Opening, error, {}};
    }
    return fd;
}

Result<std::size_t> readFilePrefixCount(const std::string& path, std::uint8_t* buffer, std::size_t n,
                                        SlowFileReads reads) {
    const Result<ReadStart> read = readStart(path, buffer, n, reads, false);
    if (!read) return read.failure();
    return read.value().start.count;
}

Result<FileStart> readFileStart(const std::string& path, std::uint8_t* buffer, std::size_t n, SlowFileReads reads,
                                bool probe) {
    const Result<ReadStart> read = readStart(path, buffer, n, reads, probe);
    if (!read) return read.failure();
    if (read.value().error != 0) return Failure{Failed::Reading, read.value().error, {}};
    return read.value().start;
}

}  // namespace blokaro
