#pragma once
// The usage table: every command with its options, operands and help text.
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/diagnostics.h"

namespace blokaro::cli {

struct CommandSpec {
    const char* name;
    const char* synopsis;  // after "blokaro-cli "
    const char* summary;   // one line for the command list
    const char* details;   // the paragraph of COMMAND --help
    std::vector<OptionSpec> options;
    std::vector<const char*> operands;  // names, for "missing OUTPUT"
    bool lastOperandRepeats = false;    // gif INPUT...
    // Checks that need the parsed arguments; returns a usage error or "".
    std::string (*validate)(const Arguments&) = nullptr;
    // Reports each failure through diagnostics.
    void (*run)(const Arguments&, Diagnostics&) = nullptr;
    // Commands with a batch form (--output-dir=DIR INPUT...): its usage line,
    // the output an input gets in DIR, and the work on one input and output.
    const char* batchSynopsis = nullptr;
    std::string (*batchOutput)(const Arguments&, const std::string& input) = nullptr;
    void (*runOne)(const Arguments&, const std::string& input, const std::string& output, Diagnostics&) = nullptr;
    // A command that prints what it finds on standard output runs here instead.
    void (*print)(const Arguments&, std::ostream& out, Diagnostics&) = nullptr;
};

const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(const std::string& name);

}  // namespace blokaro::cli
