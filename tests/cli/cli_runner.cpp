/*
 * Starts the program at BLOKARO_CLI_PATH in a forked child, waits for it, and returns how it ended
 * and what it wrote. The parent creates two temporary files before the fork. The child redirects
 * its output streams into them, applies the requested limits and replaces itself through exec; the
 * parent then reads and deletes the files. Capturing into files keeps the child from blocking on a
 * full pipe while the parent only waits.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "permission_bits.h"

namespace blokaro::test {

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh empty file for one captured stream.
std::string captureFile(const char* stream) {
    // mkstemp replaces the X's in place, so pattern ends up as the real name. The file exists from
    // then on, which is why runChild can open it without O_CREAT.
    std::string pattern = std::string(P_tmpdir) + "/blokaro-cli-" + stream + "-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
}

[[noreturn]] void runChild(const std::vector<char*>& argv, const CliOptions& options, const std::string& outPath,
                           const std::string& errPath) {
    // The folder changes before standardInput is opened, so a relative input path is resolved
    // inside workingFolder. A failed setup step exits with 126, a failed exec with 127.
    if (!options.workingFolder.empty() && ::chdir(options.workingFolder.c_str()) != 0) ::_exit(126);
    const int in = ::open(options.standardInput.empty() ? "/dev/null" : options.standardInput.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_TRUNC);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // This replaces the redirections made just above. With the read end closed, the first write
    // meets a broken pipe.
    if (options.outputToClosedPipe || options.errorsToClosedPipe) {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(126);
        ::close(ends[0]);
        if (options.outputToClosedPipe) ::dup2(ends[1], 1);
        if (options.errorsToClosedPipe) ::dup2(ends[1], 2);
        ::close(ends[1]);
    }
    // A disposition of SIG_IGN would outlive exec: blokaro-cli meets SIGPIPE as a shell leaves it.
    std::signal(SIGPIPE, SIG_DFL);
    if (options.addressSpaceLimit) {
        const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (options.obeyPermissionBits && !obeyPermissionBits()) ::_exit(126);
    if (options.fileSizeLimit) {
        // A write past the limit then fails with EFBIG instead of killing the child.
        std::signal(SIGXFSZ, options.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

CliRun runCli(const std::vector<std::string>& arguments, const CliOptions& options) {
    std::vector<std::string> words{BLOKARO_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, so words must not change or go away before the exec.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::string outPath = captureFile("out");
    const std::string errPath = captureFile("err");
    CliRun run;
    const pid_t child = ::fork();
    if (child == 0) runChild(argv, options, outPath, errPath);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    run.out = readAll(outPath);
    run.err = readAll(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

}  // namespace blokaro::test
