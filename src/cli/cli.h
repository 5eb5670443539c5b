#pragma once
// The command line: picks the command, parses its arguments and runs it.
#include <ostream>
#include <string>
#include <vector>

namespace blokaro::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitInputFailed = 1;
inline constexpr int ExitUsage = 2;

// arguments excludes the program name. Help and the version go to out,
// messages and usage errors to err.
[[nodiscard]] int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace blokaro::cli
