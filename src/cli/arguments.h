#pragma once
// GNU-style parsing of one command's arguments: "--name" flags,
// "--name=value" or "--name value" options, "--" ends the options, and "-"
// is an ordinary file name.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace blokaro::cli {

struct OptionSpec {
    const char* name;                  // with the leading "--"
    const char* valueName;             // nullptr for a flag
    std::vector<const char*> choices;  // allowed values; empty means any non-empty text
    const char* help;
};

struct Arguments {
    std::set<std::string> flags;
    std::map<std::string, std::string> values;  // the last one given wins
    std::vector<std::string> operands;
    bool helpWanted = false;

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    std::optional<std::string> value(const std::string& option) const;
};

struct ParseResult {
    Arguments arguments;
    std::string error;  // empty when the arguments are usable
};

// Operand counts are not checked here: "--help" must win over a missing file.
[[nodiscard]] ParseResult parseArguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& options);

}  // namespace blokaro::cli
