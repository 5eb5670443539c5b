// Starts `blokaro-cli --version` and a C program that does nothing, in turn,
// the same way (posix_spawn, output to /dev/null, wait), and prints the median
// time of each and their ratio.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Returns the microseconds from just before the spawn until the child has been waited for, or -1
// when the spawn or the wait fails, or the child dies by a signal or exits with a nonzero status.
double runOnce(const std::vector<std::string>& command, const posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv;
    // The pointers borrow the strings of command, which outlive the call; posix_spawn wants char*
    // but does not write through them.
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> samples) {
    // samples is a copy, so the caller's order survives the partial sort. An even count gives the
    // upper middle: index 1000 of 2000.
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_ratio BLOKARO-CLI DO-NOTHING [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 2000;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; the child keeps this program's standard error.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    const std::vector<std::string> tool = {argv[1], "--version"};
    const std::vector<std::string> nothing = {argv[2]};
    std::vector<double> toolTimes, nothingTimes;
    for (int i = 0; i < runs; ++i) {
        // Running both programs in each pass spreads slow drifts of the machine, such as its clock
        // speed, over both medians.
        const double a = runOnce(tool, actions);
        const double b = runOnce(nothing, actions);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "startup_ratio: a run failed\n");
            return 1;
        }
        toolTimes.push_back(a);
        nothingTimes.push_back(b);
    }
    const double toolMedian = median(toolTimes), nothingMedian = median(nothingTimes);
    std::printf("blokaro-cli --version: %.0f us, do-nothing C program: %.0f us, ratio %.2f (median of %d runs each)\n",
                toolMedian, nothingMedian, toolMedian / nothingMedian, runs);
    return 0;
}
