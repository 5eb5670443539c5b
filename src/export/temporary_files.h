#pragma once
// The temporary files of saves in flight, and the signal handling that keeps
// them from being left behind: an interrupted save removes its temporary
// file and leaves the target as it was.
#include <string>

namespace blokaro {

// Ignores SIGXFSZ, so a write past the file-size limit fails with EFBIG and
// is reported instead of killing the process; and makes SIGINT, SIGTERM and
// SIGHUP remove the listed temporary files before the process ends by the
// signal as it would have (its exit status still shows the signal).
void installSaveSignalHandlers();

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
