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

#include "export/temporary_files.h"
#include "file_system/path_parts.h"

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

// The named temporary file, where no unnamed one can be had. Mode 0666 lets
// the umask and any default ACL of the folder shape it exactly as they would
// a plain create.
int createNamedFile(const std::string& candidate, int& fd) {
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0 ? 0 : lastError();
}

// A file in folder with no name yet: a process that dies before it gets one
// leaves nothing. None (-1) where the file system or kernel has no O_TMPFILE,
// or /proc, through which it is named, is missing.
int openUnnamedFileIn(const std::string& folder) {
    if (saveSeams().refuseUnnamedFiles || ::access("/proc/self/fd", X_OK) != 0) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// After a rename: the folder's new entry on the disk too. A folder that
// cannot be opened or synced (no read permission, a file system that cannot
// sync) cannot be helped; a failing disk is reported.
int syncFolder(const std::string& folder) {
#ifdef BLOKARO_BENCH_WITHOUT_FOLDER_SYNC
    if (!folder.empty()) return 0;  // the measurement build of bench/batch.sh
#endif
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int error = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP ? 0 : lastError();
    ::close(fd);
    if (error == 0 && saveSeams().afterFolderSync) saveSeams().afterFolderSync(folder);
    return error;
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

SaveSeams& saveSeams() {
    static SaveSeams seams;
    return seams;
}

int makeListedFileBeside(const std::string& target, const FileMaker& make, std::string& name,
                         ListedTemporaryFile& listed) {
    const std::string stem = joinPath(folderOf(target), "." + nameOf(target).substr(0, MaxStemBytes) + ".");
    std::random_device entropy;
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        std::string candidate = stem + randomSuffix(entropy);
        const CaughtSignalsBlocked blocked;
        const int error = make(candidate);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        if (saveSeams().afterCreating) saveSeams().afterCreating(candidate);
        listed.add(candidate);
        name = std::move(candidate);
        return 0;
    }
    return EEXIST;
}

Result<void> SafeFileSave::result() const {
    if (failure_) return *failure_;
    return {};
}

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

void SafeFileSave::fail(Failed what, int error, std::string detail) {
    if (failed()) return;
    failure_ = Failure{what, error != 0 ? error : EIO, std::move(detail)};
}

void SafeFileSave::failWriting() { fail(Failed::Writing, lastError()); }

void SafeFileSave::failWith(const Failure& failure) { fail(failure.what, failure.error, failure.detail); }

Failure failedWrite() { return {Failed::Writing, lastError(), {}}; }

Result<void> writeOutcome(bool written) {
    if (written) return {};
    return failedWrite();
}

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
    if (target.empty() || !openStream) return fail(Failed::Creating, ENOENT);
    if (!openTarget(target)) return;
    errno = 0;
    stream_ = openStream(fd_);
    if (stream_ == nullptr) fail(Failed::Creating, lastError());
}

bool SafeFileSave::openTarget(const std::string& target) {
    const auto failed = [this](int error) {
        fail(Failed::Creating, error);
        return false;
    };
    const auto noReader = [this] { fail(Failed::Creating, ENXIO, "no reader has the pipe open"); };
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
        if (fd_ < 0 && errno == ENXIO && S_ISFIFO(followed.st_mode)) noReader();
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
        if (fd_ < 0 && errno == ENXIO && S_ISFIFO(info.st_mode)) noReader();
        return fd_ >= 0 || failed(lastError());
    }
    // A file we could not open for writing is not ours to replace either.
    if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return failed(lastError());
    if (!openTemporary(exists)) return false;
    if (exists) {
        keepOwnerWhereAllowed(fd_, info);
        if (::fchmod(fd_, info.st_mode & 0777) != 0) return failed(lastError());
    }
    return true;
}

bool SafeFileSave::openTemporary(bool targetExists) {
    replaces_ = true;
    fd_ = openUnnamedFileIn(folderOf(target_));
    if (fd_ >= 0) {
        unnamed_ = true;
        return true;
    }
    const int error = makeListedFileBeside(
        target_, [this](const std::string& candidate) { return createNamedFile(candidate, fd_); }, temporary_, listed_);
    if (error == 0) return true;
    // A file that may be written, in a folder that may not be: say which.
    const bool folderRefused = targetExists && (error == EACCES || error == EPERM || error == EROFS);
    fail(Failed::Creating, error,
         folderRefused ? "the folder cannot take the temporary file: " + std::string(std::strerror(error)) : "");
    return false;
}

// Just before the rename: a name beside the target for the unnamed file.
bool SafeFileSave::nameUnnamedFile() {
    const std::string source = descriptorPath(unnamedFd_);
    const int error = makeListedFileBeside(
        target_,
        [&source](const std::string& candidate) {
            return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : lastError();
        },
        temporary_, listed_);
    ::close(std::exchange(unnamedFd_, -1));
    unnamed_ = false;
    if (error != 0) fail(Failed::Replacing, error);
    return error == 0;
}

Result<void> SafeFileSave::finish() {
    if (finished_) return result();
    finished_ = true;
    if (stream_ != nullptr) {
        errno = 0;
        if (!failed() && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0))
            fail(Failed::Writing, errno != 0 ? errno : probeError());
        errno = 0;
        // Only a file that replaces another needs to reach the disk before the rename.
        if (!failed() && replacesTarget() && !syncToDisk(fd_)) fail(Failed::Writing, lastError());
        // The unnamed file is named through its descriptor, so one stays open.
        if (!failed() && unnamed_ && (unnamedFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0)) < 0)
            fail(Failed::Writing, lastError());
        errno = 0;
        const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
        if (!closed) fail(Failed::Writing, lastError());
        fd_ = -1;
    }
    closeQuietly();
    return result();
}

Result<void> SafeFileSave::commit() {
    static_cast<void>(finish());  // its failure is in failure_
    if (!failed() && unnamed_) static_cast<void>(nameUnnamedFile());
    if (!failed() && replacesTarget()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail(Failed::Replacing, lastError());
        } else {
            listed_.remove();
            temporary_.clear();
            replaces_ = false;  // done: a second commit has nothing to put in place
            if (const int error = syncFolder(folderOf(target_)); error != 0) fail(Failed::Replacing, error);
        }
    }
    if (failed()) discardTemporary();
    return result();
}

void SafeFileSave::discardTemporary() {
    closeQuietly();
    if (unnamedFd_ >= 0) ::close(std::exchange(unnamedFd_, -1));
    unnamed_ = false;
    if (temporary_.empty()) return;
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

Result<void> writeFileSafely(const std::string& target, const ContentWriter& writeContents) {
    return writeFileSafely(target, writeContents, openStdioStream);
}

Result<void> writeFileSafely(const std::string& target, const ContentWriter& writeContents,
                             const StreamOpener& openStream) {
    if (!writeContents) return Failure{Failed::Writing, EINVAL, {}};
    SafeFileSave save(target, openStream);
    if (save.stream() == nullptr) return save.result();
    errno = 0;
    if (const Result<void> written = writeContents(save.stream()); !written) save.failWith(written.failure());
    return save.commit();
}

Result<void> writeWholeFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr && count > 0) return Failure{Failed::Writing, EINVAL, {}};
    return writeFileSafely(path,
                           [bytes, count](std::FILE* stream) { return writeOutcome(writeAll(stream, bytes, count)); });
}

}  // namespace blokaro
