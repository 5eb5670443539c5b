#include "export/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "export/target_path.h"

namespace blokaro {

namespace {

// Leaves room in a 255-byte file name for the dot, the separator and the suffix.
constexpr std::size_t MaxStemBytes = 200;
constexpr int MaxNameAttempts = 100;

std::FILE* openStdioStream(int fd) { return ::fdopen(fd, "wb"); }

// Unlinks the temporary file on every way out except a successful rename.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    void take(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    std::string path_;
};

// Closes the stream even when the content writer throws.
class OpenStream {
public:
    explicit OpenStream(std::FILE* stream) : stream_(stream) {}
    OpenStream(const OpenStream&) = delete;
    OpenStream& operator=(const OpenStream&) = delete;
    ~OpenStream() {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
    }
    std::FILE* get() const { return stream_; }
    bool close() {
        std::FILE* stream = std::exchange(stream_, nullptr);
        return std::fclose(stream) == 0;
    }

private:
    std::FILE* stream_;
};

std::string randomSuffix(std::random_device& entropy) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2);
    std::string suffix(8, 'x');
    for (char& c : suffix) {
        c = Alphabet[pick(entropy)];
    }
    return suffix;
}

// Creates ".<name>.XXXXXXXX" beside target. Mode 0666 lets the umask and any
// default ACL of the folder shape it exactly as they would a plain create.
int createTemporaryBeside(const std::string& target, TemporaryFile& temporary) {
    const std::string stem = joinPath(folderOf(target), "." + nameOf(target).substr(0, MaxStemBytes) + ".");
    std::random_device entropy;
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        std::string candidate = stem + randomSuffix(entropy);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.take(std::move(candidate));
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// File systems that cannot sync are no reason to give up the save.
bool syncToDisk(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP; }

// Hands fd to a stream, writes, flushes and closes; true only if nothing failed.
bool writeAndClose(int fd, bool sync, const ContentWriter& writeContents, const StreamOpener& openStream) {
    std::FILE* raw = openStream(fd);
    if (raw == nullptr) {
        ::close(fd);
        return false;
    }
    OpenStream stream(raw);
    bool written = writeContents(stream.get());
    written = written && std::fflush(stream.get()) == 0 && std::ferror(stream.get()) == 0;
    written = written && (!sync || syncToDisk(fd));
    const bool closed = stream.close();
    return written && closed;
}

// Devices and FIFOs: open without creating or truncating. O_NONBLOCK makes a
// FIFO with no reader fail at once (ENXIO) instead of waiting for one.
bool writeInPlace(const std::string& target, const ContentWriter& writeContents, const StreamOpener& openStream) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat opened {};
    const int flags = ::fcntl(fd, F_GETFL);
    // Something else may have taken the name since it was looked at.
    const bool stillDeviceOrFifo = ::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode);
    // Once a reader is there, let it take the bytes at its own pace.
    if (!stillDeviceOrFifo || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    return writeAndClose(fd, false, writeContents, openStream);
}

// Only root may give a file away; anyone else's replacement stays their own.
void keepOwnerWhereAllowed(int fd, const struct stat& existing) {
    if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid()) {
        return;
    }
    const int refused = ::fchown(fd, existing.st_uid, existing.st_gid);
    static_cast<void>(refused);
}

// Writes beside target and renames over it; existing is the file being replaced, if any.
bool replaceFile(const std::string& target, const struct stat* existing, const ContentWriter& writeContents,
                 const StreamOpener& openStream) {
    TemporaryFile temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0) {
        return false;
    }
    if (existing != nullptr) {
        keepOwnerWhereAllowed(fd, *existing);
        if (::fchmod(fd, existing->st_mode & 0777) != 0) {
            ::close(fd);
            return false;
        }
    }
    if (!writeAndClose(fd, true, writeContents, openStream)) {
        return false;
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        return false;
    }
    temporary.keep();
    return true;
}

}  // namespace

bool writeFileSafely(const std::string& target, const ContentWriter& writeContents) {
    return writeFileSafely(target, writeContents, openStdioStream);
}

bool writeFileSafely(const std::string& target, const ContentWriter& writeContents, const StreamOpener& openStream) {
    if (target.empty() || !writeContents || !openStream) {
        return false;
    }
    std::string path;
    if (!followFinalLinks(target, path) || nameOf(path).empty()) {
        return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // Only a missing name is created; a missing or non-folder parent fails later or here.
        return errno == ENOENT && replaceFile(path, nullptr, writeContents, openStream);
    }
    if (S_ISDIR(info.st_mode)) {
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        return writeInPlace(path, writeContents, openStream);
    }
    // A file we could not open for writing is not ours to replace either.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return false;
    }
    return replaceFile(path, &info, writeContents, openStream);
}

bool writeWholeFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr && count > 0) {
        return false;
    }
    return writeFileSafely(path, [bytes, count](std::FILE* stream) {
        return count == 0 || std::fwrite(bytes, 1, count, stream) == count;
    });
}

}  // namespace blokaro
