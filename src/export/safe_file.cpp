#include "export/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

#include "export/target_path.h"
#include "export/temporary_files.h"

namespace blokaro {

namespace {

// Leaves room in a 255-byte file name for the dot, the separator and the suffix.
constexpr std::size_t MaxStemBytes = 200;
constexpr int MaxNameAttempts = 100;

std::FILE* openStdioStream(int fd) { return ::fdopen(fd, "wb"); }

// The errno of a step that failed, or EIO for a failure that set none.
int lastError() { return errno != 0 ? errno : EIO; }

std::string randomSuffix(std::random_device& entropy) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2);
    std::string suffix(8, 'x');
    for (char& c : suffix) c = Alphabet[pick(entropy)];
    return suffix;
}

// Creates ".<name>.XXXXXXXX" beside target. Mode 0666 lets the umask and any
// default ACL of the folder shape it exactly as they would a plain create.
int createTemporaryBeside(const std::string& target, std::string& temporary) {
    const std::string stem = joinPath(folderOf(target), "." + nameOf(target).substr(0, MaxStemBytes) + ".");
    std::random_device entropy;
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        std::string candidate = stem + randomSuffix(entropy);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// File systems that cannot sync are no reason to give up the save.
bool syncToDisk(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP; }

// Devices, FIFOs and pipes: open without creating or truncating, through
// any links (what is opened is checked below). O_NONBLOCK makes a FIFO with
// no reader fail at once (ENXIO) instead of waiting for one.
int openInPlace(const std::string& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {};
    const int flags = ::fcntl(fd, F_GETFL);
    // Something else may have taken the name since it was looked at.
    if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    // Once a reader is there, let it take the bytes at its own pace.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The descriptor of this process that a name stands for: /dev/stdout,
// /dev/fd/N, /proc/self/fd/N, or a link that leads to one of them. Opening
// such a name would reopen the file behind the descriptor, and replacing it
// would swap the file out from under a shell's ">>"; writing through the
// descriptor itself keeps its offset and append mode, as cat does.
std::optional<int> ownDescriptorNamed(std::string path) {
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/" + std::to_string(::getpid()) + "/fd/"};
    constexpr int MaxLinks = 8;
    for (int link = 0; link <= MaxLinks; ++link) {
        for (const std::string& prefix : prefixes) {
            if (!path.starts_with(prefix) || path.size() == prefix.size()) continue;
            int descriptor = -1;
            const char* digits = path.data() + prefix.size();
            const char* end = path.data() + path.size();
            const auto [stop, problem] = std::from_chars(digits, end, descriptor);
            if (problem == std::errc{} && stop == end && descriptor >= 0) return descriptor;
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) return std::nullopt;
        path = next.is_absolute() ? next.string() : (std::filesystem::path(path).parent_path() / next).string();
    }
    return std::nullopt;
}

// Only root may give a file away; anyone else's replacement stays their own.
void keepOwnerWhereAllowed(int fd, const struct stat& existing) {
    if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid()) return;
    const int refused = ::fchown(fd, existing.st_uid, existing.st_gid);
    static_cast<void>(refused);
}

}  // namespace

std::string SaveResult::reason() const { return std::strerror(error); }

SafeFileSave::SafeFileSave(const std::string& target) : SafeFileSave(target, openStdioStream) {}

SafeFileSave::SafeFileSave(const std::string& target, const StreamOpener& openStream) { start(target, openStream); }

SafeFileSave::~SafeFileSave() {
    closeQuietly();
    discardTemporary();
}

void SafeFileSave::closeQuietly() {
    if (stream_ != nullptr) {
        std::fclose(std::exchange(stream_, nullptr));
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
}

void SafeFileSave::fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
}

void SafeFileSave::failWriting() { fail(lastError()); }

int SafeFileSave::probeError() {
    // stdio reports a short write without an errno. One more byte onto the
    // temporary file, which goes anyway, gets the system's reason; a device
    // or FIFO must not receive a stray byte.
    if (stream_ == nullptr || !replacesTarget()) return EIO;
    errno = 0;
    std::fputc(0, stream_);
    if (std::fflush(stream_) != 0 && errno != 0) return errno;
    return EIO;
}

void SafeFileSave::start(const std::string& target, const StreamOpener& openStream) {
    if (target.empty() || !openStream) return fail(ENOENT);
    if (!openTarget(target)) return;
    errno = 0;
    stream_ = openStream(fd_);
    if (stream_ == nullptr) fail(lastError());
}

bool SafeFileSave::openTarget(const std::string& target) {
    const auto failed = [this](int error) {
        fail(error);
        return false;
    };
    if (const auto descriptor = ownDescriptorNamed(target)) {
        target_ = target;
        fd_ = ::fcntl(*descriptor, F_DUPFD_CLOEXEC, 0);
        return fd_ >= 0 || failed(lastError());
    }
    // A link that ends at a pipe or device, as /dev/stdout does on a pipe,
    // may be one whose text names no file ("pipe:[123]"): the kernel follows it.
    struct stat followed {};
    if (::stat(target.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) && !S_ISDIR(followed.st_mode)) {
        target_ = target;
        fd_ = openInPlace(target_);
        return fd_ >= 0 || failed(lastError());
    }
    errno = 0;
    if (!followFinalLinks(target, target_)) return failed(errno != 0 ? errno : ELOOP);
    if (nameOf(target_).empty()) return failed(EISDIR);
    struct stat info {};
    const bool exists = ::lstat(target_.c_str(), &info) == 0;
    // Only a missing name is created; a missing or non-folder parent fails later or here.
    if (!exists && errno != ENOENT) return failed(lastError());
    if (exists && S_ISDIR(info.st_mode)) return failed(EISDIR);
    if (exists && !S_ISREG(info.st_mode)) {
        fd_ = openInPlace(target_);
        return fd_ >= 0 || failed(lastError());
    }
    // A file we could not open for writing is not ours to replace either.
    if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return failed(lastError());
    fd_ = createTemporaryBeside(target_, temporary_);
    if (fd_ < 0) return failed(lastError());
    listed_.add(temporary_);
    if (exists) {
        keepOwnerWhereAllowed(fd_, info);
        if (::fchmod(fd_, info.st_mode & 0777) != 0) return failed(lastError());
    }
    return true;
}

SaveResult SafeFileSave::finish() {
    if (finished_) return result();
    finished_ = true;
    if (stream_ != nullptr) {
        errno = 0;
        if (error_ == 0 && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0))
            fail(errno != 0 ? errno : probeError());
        errno = 0;
        // Only a file that replaces another needs to reach the disk before the rename.
        if (error_ == 0 && replacesTarget() && !syncToDisk(fd_)) fail(lastError());
        errno = 0;
        const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
        if (!closed) fail(lastError());
        fd_ = -1;
    }
    closeQuietly();
    return result();
}

SaveResult SafeFileSave::commit() {
    static_cast<void>(finish());  // its failure is in error_
    if (error_ == 0 && replacesTarget()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail(lastError());
        } else {
            listed_.remove();
            temporary_.clear();
        }
    }
    if (error_ != 0) discardTemporary();
    return result();
}

void SafeFileSave::discardTemporary() {
    if (temporary_.empty()) return;
    closeQuietly();
    ::unlink(temporary_.c_str());
    listed_.remove();
    temporary_.clear();
}

bool writeAll(std::FILE* stream, const void* bytes, std::size_t count) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const std::size_t written = std::fwrite(next, 1, count, stream);
        if (written == 0) return false;
        next += written;
        count -= written;
    }
    return true;
}

SaveResult writeFileSafely(const std::string& target, const ContentWriter& writeContents) {
    return writeFileSafely(target, writeContents, openStdioStream);
}

SaveResult writeFileSafely(const std::string& target, const ContentWriter& writeContents,
                           const StreamOpener& openStream) {
    if (!writeContents) return {EINVAL};
    SafeFileSave save(target, openStream);
    if (save.stream() == nullptr) return save.result();
    errno = 0;
    if (!writeContents(save.stream())) save.failWriting();
    return save.commit();
}

SaveResult writeWholeFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr && count > 0) return {EINVAL};
    return writeFileSafely(path, [bytes, count](std::FILE* stream) { return writeAll(stream, bytes, count); });
}

}  // namespace blokaro
