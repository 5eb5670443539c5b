#pragma once
// Runs blokaro-cli as its own process and watches its time and memory.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace blokaro::bench {

// The blokaro-cli of this build: BLOKARO_CLI, else the one in the folder above the benchmark's own.
inline std::string blokaroCli() {
    if (const char* given = std::getenv("BLOKARO_CLI")) return given;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("blokaro-cli") : (self.parent_path().parent_path() / "blokaro-cli").string();
}

struct ProcessRun {
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;  // the most the program held in memory at once
};

// The high-water mark of a running process's resident memory, in KiB. Not
// the child's ru_maxrss, which counts the memory of this large process, from
// which the child was forked, too.
inline long residentPeakKiB(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Runs the command and watches its memory every millisecond until it ends:
// the mark only grows, so the last look misses at most the final moment.
inline ProcessRun runProcess(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    long peakKiB = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
        peakKiB = std::max(peakKiB, residentPeakKiB(child));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(peakKiB) / 1024;
    run.ok = ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

}  // namespace blokaro::bench
