#pragma once
// The temporary files of saves in flight, and the signal handling that keeps
// them from being left behind: an interrupted save removes its temporary
// file and leaves the target as it was.
#include <csignal>
#include <string>

namespace blokaro {

// Ignores SIGXFSZ and SIGPIPE, so a write past the file-size limit or into a
// pipe nobody reads fails (EFBIG, EPIPE) and is reported instead of killing
// the process; and makes SIGINT, SIGTERM and SIGHUP remove the listed
// temporary files before the process ends by the signal as it would have
// (its exit status still shows the signal).
void installSaveSignalHandlers();

// Holds back SIGINT, SIGTERM and SIGHUP in the calling thread while it
// lives; one that comes meanwhile is handled when it ends. Put around the
// creation of a file and its listing, so that no signal finds a file that
// exists but is not yet on the list.
class CaughtSignalsBlocked {
public:
    CaughtSignalsBlocked();
    ~CaughtSignalsBlocked();
    CaughtSignalsBlocked(const CaughtSignalsBlocked&) = delete;
    CaughtSignalsBlocked& operator=(const CaughtSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// The caught signals blocked for good in the calling thread, and in every
// thread it starts afterwards; for the helper threads of a batch, so that
// the handler runs in the main thread.
void blockCaughtSignalsInThisThread();

// A slot in the fixed list the signal handler reads. Adding copies the path
// onto the heap; when the list is full the file is simply not protected.
class ListedTemporaryFile {
public:
    ListedTemporaryFile() = default;
    ~ListedTemporaryFile() { remove(); }
    ListedTemporaryFile(const ListedTemporaryFile&) = delete;
    ListedTemporaryFile& operator=(const ListedTemporaryFile&) = delete;

    void add(const std::string& path);
    // Takes the path off the list (the file itself stays).
    void remove();

private:
    int slot_ = -1;
};

// Removes every listed file; async-signal-safe. For the handlers, and for tests.
void removeListedTemporaryFiles();

}  // namespace blokaro
