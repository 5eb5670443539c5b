/*
 * Forks a child that runs the body under the asked limits and sends its text back through a pipe,
 * while the parent collects the text and then how the child ended. If the pipe or the fork fails,
 * the outcome keeps its defaults.
 */
#include "child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace blokaro::test {

ChildOutcome runInChild(const std::function<std::string()>& body, const ChildOptions& options) {
    int channel[2];
    ChildOutcome outcome;
    if (::pipe(channel) != 0) return outcome;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (options.ignoreFileSizeSignal) std::signal(SIGXFSZ, SIG_IGN);
        if (options.fileSizeLimit) {
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        const std::string text = body();
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t written = ::write(channel[1], text.data() + done, text.size() - done);
            // Codes 125 and 126 tell a failed write or limit apart from the 0 of a finished body.
            if (written <= 0) ::_exit(125);
            done += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    char buffer[4096];
    // Reading to the end comes before waitpid: a child with more text than the pipe holds would
    // otherwise block forever.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.text.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

}  // namespace blokaro::test
