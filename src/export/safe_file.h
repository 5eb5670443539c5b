#pragma once
// Whole-file saves that never leave a half-written file behind: the target is
// either the complete new content or exactly what it was before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "export/temporary_files.h"
#include "result/result.h"

namespace blokaro {

// Writes the content onto an open stream; its failure becomes the save's.
using ContentWriter = std::function<Result<void>(std::FILE*)>;

// A write onto a stream that just failed: Writing, with errno (EIO when the
// stream left none).
[[nodiscard]] Failure failedWrite();
// The outcome of a writer that tells only whether it wrote: failedWrite() when not.
[[nodiscard]] Result<void> writeOutcome(bool written);

// Turns an open, writable descriptor into the stream the content goes to.
// On success the stream owns the descriptor; on nullptr the caller still does.
using StreamOpener = std::function<std::FILE*(int fd)>;

// How a save fails: Creating while the temporary file (or an in-place
// target) is opened, Writing while the content goes out and is flushed,
// synced and closed, Replacing from the rename on; error is the errno of the
// step that failed (EIO when it gave none). Where the system's reason alone
// would mislead, detail says the whole of it: "the folder cannot take the
// temporary file: Permission denied", "no reader has the pipe open".

// One save by the rule below, in steps: the content goes to stream() and
// reaches the target only through commit(). Dropping the object before the
// commit, or a failed commit, removes the temporary file and leaves the
// target as it was. While the temporary file exists it is on the list that
// the signal handlers of temporary_files.h clear.
//
// The rule: a regular file (or a missing one) is written to a temporary file
// beside it and renamed over it only once every byte is written, synced and
// the file closed cleanly; the folder is synced after the rename, so a save
// reported done survives a power cut. Where the file system allows it, the
// temporary file has no name until just before the rename (O_TMPFILE): it
// is linked in as the hidden ".NAME.XXXXXXXX" beside the target and renamed
// at once, so only a SIGKILL or a power cut between the link and the rename
// leaves it behind (complete). Elsewhere it has that name from the start,
// and a SIGKILL at any moment leaves it. A symbolic link is followed: the file it points to
// is replaced and the link stays. Anything else that exists (a device, a
// FIFO, a pipe such as /dev/stdout) is written in place and never replaced;
// a folder fails. A new file
// gets the permissions a plain create gives; a replaced file keeps its
// permission bits.
class SafeFileSave {
public:
    explicit SafeFileSave(const std::string& target);
    SafeFileSave(const std::string& target, const StreamOpener& openStream);
    ~SafeFileSave();
    SafeFileSave(const SafeFileSave&) = delete;
    SafeFileSave& operator=(const SafeFileSave&) = delete;

    // The stream to write to; nullptr when the save could not start (see result()).
    std::FILE* stream() const { return stream_; }
    // The first failure so far, or success.
    Result<void> result() const;
    // Records that the content writer failed, with errno as it left it.
    void failWriting();
    // Records the content writer's own failure.
    void failWith(const Failure& failure);

    // Flushes, syncs and closes the stream; the target is not touched yet.
    Result<void> finish();
    // Finishes if need be, then puts the content in place.
    Result<void> commit();

    // The file that is replaced (links followed), and whether it is still to
    // be (false for in-place writes and after the commit).
    const std::string& targetPath() const { return target_; }
    bool replacesTarget() const { return replaces_; }
    // The temporary file's name; empty for in-place writes and while an
    // unnamed temporary file has none.
    const std::string& temporaryPath() const { return temporary_; }

private:
    void fail(Failed what, int error, std::string detail = {});
    bool failed() const { return failure_.has_value(); }
    int probeError();
    void start(const std::string& target, const StreamOpener& openStream);
    // Opens fd_ onto the temporary file or, for in-place writes, the target; false after fail().
    bool openTarget(const std::string& target);
    bool openTemporary(bool targetExists);
    bool nameUnnamedFile();
    void closeQuietly();
    void discardTemporary();

    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    int unnamedFd_ = -1;  // kept open after the stream closes, to name the file by
    std::optional<Failure> failure_;
    bool replaces_ = false;
    bool unnamed_ = false;
    bool finished_ = false;
    ListedTemporaryFile listed_;
};

// Gives a fresh hidden name ".NAME.XXXXXXXX" (NAME: target's, cut short)
// beside target to a file that make creates there: make(candidate) returns
// 0, or an errno (EEXIST: another name is tried). The file is put on the
// signal handlers' list with the caught signals held back from its creation
// on, so that no signal leaves it behind. Returns 0 with name set, or the errno.
using FileMaker = std::function<int(const std::string& candidate)>;
int makeListedFileBeside(const std::string& target, const FileMaker& make, std::string& name,
                         ListedTemporaryFile& listed);

// Hooks for tests, left empty by the programs: pausing in the step between
// a file's creation and its listing, acting as a file system without
// unnamed temporary files, and seeing the folder syncs.
struct SaveSeams {
    std::function<void(const std::string& created)> afterCreating;
    bool refuseUnnamedFiles = false;
    std::function<void(const std::string& folder)> afterFolderSync;
};
SaveSeams& saveSeams();

// fwrite until every byte is taken. A short write can come without an
// errno; asking again for the rest gets the system's reason.
[[nodiscard]] bool writeAll(std::FILE* stream, const void* bytes, std::size_t count);

// The whole save in one call. Silent: the result says how it went.
Result<void> writeFileSafely(const std::string& target, const ContentWriter& writeContents);

// The same with the stream made by openStream, so a test can put a failing
// stream between the writer and the file.
Result<void> writeFileSafely(const std::string& target, const ContentWriter& writeContents,
                             const StreamOpener& openStream);

// Saves count bytes as the whole content of path.
Result<void> writeWholeFile(const std::string& path, const std::uint8_t* bytes, std::size_t count);

}  // namespace blokaro
