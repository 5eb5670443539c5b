#pragma once
// The usage table: every command with its options, operands and help text.
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/diagnostics.h"
#include "cli/output_checks.h"
#include "cli/usage_errors.h"

namespace blokaro::cli {

struct CommandSpec {
    const char* name;
    const char* synopsis;  // after "blokaro-cli "
    const char* summary;   // one line for the command list
    const char* details;   // the paragraph of COMMAND --help
    std::vector<OptionSpec> options;
    std::vector<const char*> operands;  // names, for "missing OUTPUT"
    bool lastOperandRepeats = false;    // gif INPUT...
    // Checks that need the parsed arguments: nothing, or a usage error (usage_errors.h).
    Result<void> (*validate)(const Arguments&) = nullptr;
    // Reports each failure through diagnostics.
    void (*run)(const Arguments&, Diagnostics&) = nullptr;
    // What the command writes into an OUTPUT (each of a batch's too): an
    // existing one of another kind is refused unless --force is given, which
    // every command with this slot takes (ForceOption). Nothing for a
    // command that writes no file.
    Written (*writes)(const Arguments&, const std::string& output) = nullptr;
    // Commands with a batch form (--output-dir=DIR INPUT...): its usage line,
    // the output an input gets in DIR, and the work on one input and output.
    // A command with another form and no batch (export --layout=patterns)
    // gives that form's usage line here.
    const char* batchSynopsis = nullptr;
    std::string (*batchOutput)(const Arguments&, const std::string& input) = nullptr;
    void (*runOne)(const Arguments&, const std::string& input, const std::string& output, Diagnostics&) = nullptr;
    // The files a single call reads and writes, for the refusal of an OUTPUT
    // that is an INPUT; without them every operand but the last (and
    // --colours-from) is read and the last is written.
    std::vector<std::string> (*inputsOf)(const Arguments&) = nullptr;
    std::vector<std::string> (*outputsOf)(const Arguments&) = nullptr;
    // The command keeps the kind of content, so OUTPUT may be INPUT (edit).
    bool mayRewriteInput = false;
    // A stricter refusal that protects an existing OUTPUT, as a usage error
    // (import's: no picture it reads replaced unless forced).
    Result<void> (*refuse)(const Arguments&) = nullptr;
    // A command that prints what it finds on standard output runs here instead.
    void (*print)(const Arguments&, std::ostream& out, Diagnostics&) = nullptr;
    // The operands when an option changes them (export --layout=patterns takes no INPUT).
    std::vector<const char*> (*operandsFor)(const Arguments&) = nullptr;
};

// The files a single call of the command reads and writes.
std::vector<std::string> inputsOf(const CommandSpec& command, const Arguments& arguments);
std::vector<std::string> outputsOf(const CommandSpec& command, const Arguments& arguments);

// --force: an existing OUTPUT of another kind is replaced.
extern const OptionSpec ForceOption;

const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(const std::string& name);

}  // namespace blokaro::cli
