#include "export/temporary_files.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace blokaro {

namespace {

// A batch runs at most 1024 jobs, each with one save in flight; the window
// has three at most (a split). More than this at once do not happen.
constexpr int Slots = 2048;

// Each slot holds a heap copy of a path or nullptr. The handler only loads
// the pointers and calls unlink, both safe in a signal handler.
std::atomic<char*> listed[Slots];

// Set by the handler before it reads the slots. Other threads go on while
// it runs: from then on a path taken off the list is not freed, so the
// handler never reads freed memory (the process is ending anyway).
std::atomic<bool> handlerRunning{false};

// A lock would be a deadlock in a handler that interrupts its holder.
static_assert(std::atomic<char*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t caughtSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : CaughtSignals) sigaddset(&set, signal);
    return set;
}

extern "C" void removeAndReraise(int signal) {
    const int savedErrno = errno;
    handlerRunning.store(true);
    removeListedTemporaryFiles();
    errno = savedErrno;
    // SA_RESETHAND put the default action back: the signal ends the process
    // once this handler returns.
    ::raise(signal);
}

}  // namespace

void removeListedTemporaryFiles() {
    for (std::atomic<char*>& slot : listed) {
        const char* path = slot.load();
        if (path != nullptr) ::unlink(path);
    }
}

void ListedTemporaryFile::add(const std::string& path) {
    remove();
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    for (int i = 0; i < Slots; ++i) {
        char* empty = nullptr;
        if (listed[i].compare_exchange_strong(empty, copy)) {
            slot_ = i;
            return;
        }
    }
    delete[] copy;
}

void ListedTemporaryFile::remove() {
    if (slot_ < 0) return;
    // Off the list first, so the handler never sees freed memory.
    char* path = listed[slot_].exchange(nullptr);
    if (!handlerRunning.load()) delete[] path;
    slot_ = -1;
}

CaughtSignalsBlocked::CaughtSignalsBlocked() {
    const sigset_t caught = caughtSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &caught, &previous_);
}

CaughtSignalsBlocked::~CaughtSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void blockCaughtSignalsInThisThread() {
    const sigset_t caught = caughtSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &caught, nullptr);
}

void installSaveSignalHandlers() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = removeAndReraise;
    action.sa_mask = caughtSignalSet();
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (const int signal : CaughtSignals) {
        struct sigaction previous {};
        // A signal the parent told us to ignore stays ignored, as a shell's nohup expects.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace blokaro
