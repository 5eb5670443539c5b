#include "files/file_prefix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace blokaro {

std::optional<std::size_t> readFilePrefixCount(const std::string& path, std::uint8_t* buffer, std::size_t n) {
    // Non-blocking, so a FIFO without a writer or a terminal cannot stall the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, buffer + done, n - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // end of file, nothing waiting, or an error: keep what arrived
        }
    }
    ::close(fd);
    return done;
}

}  // namespace blokaro
