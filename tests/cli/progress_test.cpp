// The progress line of long work on a terminal, on a clock the test moves.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/diagnostics.h"

namespace blokaro::test {
namespace {

using namespace std::chrono_literals;

TEST(ProgressLine, DrawnAfterASecondAtMostTenTimesASecondAndClearedForAMessage) {
    std::ostringstream err;
    cli::Diagnostics diagnostics(err);
    std::chrono::steady_clock::time_point now{};
    diagnostics.showProgress([&now] { return now; });
    diagnostics.progress("a: frame 1");
    now += 999ms;
    diagnostics.progress("a: frame 2");
    EXPECT_EQ(err.str(), "");  // under a second: nothing
    now += 1ms;
    diagnostics.progress("a: frame 3");
    now += 50ms;
    diagnostics.progress("a: frame 4");  // too soon after the last
    EXPECT_EQ(err.str(), "\rblokaro-cli: a: frame 3\033[K");
    diagnostics.warn("b", "odd");
    now += 100ms;
    diagnostics.progress("a: frame 5");
    diagnostics.finishProgress();
    EXPECT_EQ(err.str(),
              "\rblokaro-cli: a: frame 3\033[K\r\033[Kblokaro-cli: warning: b: odd\n"
              "\rblokaro-cli: a: frame 5\033[K\rblokaro-cli: a: frame 5\033[K\n");
    // Once finished, nothing more to clear.
    diagnostics.fail("c", "gone");
    EXPECT_EQ(err.str().substr(err.str().size() - 22), "\nblokaro-cli: c: gone\n");
}

TEST(ProgressLine, NothingWithoutATerminal) {
    std::ostringstream err;
    cli::Diagnostics diagnostics(err);
    diagnostics.progress("a: frame 1");
    diagnostics.finishProgress();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace blokaro::test
