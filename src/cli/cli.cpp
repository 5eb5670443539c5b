/*
 * Turns the words of a command line into one run of a command and an exit status. runCli looks the
 * command up in the command table, parses its arguments, and reports the first problem found
 * before any work starts. The run then takes one of three ways: a batch over all the operands, a
 * command that prints to the output stream, or a single run. Failures during the work are gathered
 * in one Diagnostics object, which decides between the exit statuses for success and for a failed
 * input. The help texts are built from the same table, so a new entry shows up in them by itself.
 */
#include "cli/cli.h"

#include <unistd.h>

#include <iostream>

#include "cli/arguments.h"
#include "cli/batch.h"
#include "cli/command_table.h"
#include "cli/diagnostics.h"
#include "cli/output_checks.h"
#include "spectrum_readers/spectrum_formats.h"
#include "spectrum_readers/tape_blocks.h"

namespace blokaro::cli {

namespace {

// The progress line in batch.cpp spells this name out itself, so the two have to be changed
// together.
constexpr const char* Program = "blokaro-cli";

// A command without a batch form has a null batchSynopsis and gets one line instead of two.
void printShortUsage(std::ostream& stream) {
    stream << "Usage:\n";
    for (const CommandSpec& command : commandTable()) {
        stream << "  " << Program << ' ' << command.synopsis << '\n';
        if (command.batchSynopsis != nullptr) stream << "  " << Program << ' ' << command.batchSynopsis << '\n';
    }
    stream << "Try '" << Program << " --help' for more information.\n";
}

// The command list comes from the table, but the prose around it is fixed text and has to be kept
// in step with the commands' behaviour by hand.
void printHelp(std::ostream& out) {
    out << "Usage: " << Program << " COMMAND [OPTION]... FILE...\n"
        << "       " << Program << " COMMAND --help\n"
        << "       " << Program << " --help | --version\n\n"
        << "Converts and exports ZX Spectrum screens (.scr, 6912 bytes) and 64x48 chunk pictures\n"
        << "(.chk, 1536 bytes), writing exactly the files the Blokaro 4x4 window writes.\n\n"
        << "Commands:\n";
    for (const CommandSpec& command : commandTable()) {
        out << "  " << Program << ' ' << command.synopsis << '\n';
        if (command.batchSynopsis != nullptr) out << "  " << Program << ' ' << command.batchSynopsis << '\n';
        out << "      " << command.summary << '\n';
    }
    // The extensions and the tape limits are taken from the readers, so they follow a change
    // there. Shifting the budget right by 20 bits turns bytes into whole MiB: 3145728 would be
    // shown as 3.
    out << "\nA file that is not the format's size is read by its first bytes, with a warning; a file\n"
        << "that holds no byte at all is an error (\"empty file\").\n"
        << "Where a screen is read, a file that is not a screen or chunk picture by its name or size\n"
        << "may be a tape (" << readSpectrumExtensions(SpectrumFileClass::Tape, ".", ", ") << "), a snapshot ("
        << readSpectrumExtensions(SpectrumFileClass::Snapshot, ".", ", ") << ") or a +3DOS file, told by its\n"
        << "content: its first screen is read, or the one --screen=N names (see list). A tape of more\n"
        << "than " << MaxTapeBlocks << " blocks is refused before it is read, as more than the "
        << (TapeMemoryBudget >> 20) << " MiB a tape may take.\n"
        << "'-' is an ordinary file name;\n"
        << "/dev/stdin and pipes such as <(command) are read to their end and count as a file of the\n"
        << "length they delivered.\n\n"
        << "Every output is written complete or not at all: the new content goes to a temporary file\n"
        << "beside OUTPUT and replaces it only once whole, and the folder is synced after the rename.\n"
        << "A save into a symbolic link replaces the file the link leads to and keeps the link, as a\n"
        << "shell's '>' does; devices, FIFOs and pipes such as /dev/stdout are written in place. An\n"
        << "OUTPUT that is one of the INPUTs (the same file, also through links) is refused, except by\n"
        << "edit, which keeps the kind of picture.\n"
        << "An existing OUTPUT whose content is a kind these commands read (a chunk picture or screen by\n"
        << "its name or size, a PNG, JPEG, GIF or BMP picture by its signature, a tape, snapshot or +3DOS\n"
        << "file by its content) is refused, and kept, when the command would replace it with another\n"
        << "kind, unless --force is given (exit status 2; in the batch form before anything is written).\n"
        << "The content, not the name, says what an existing file is: a .z80 is assembler source to\n"
        << "export and a snapshot to program. The same kind may be written again: to-chunk over a chunk\n"
        << "picture, preview over its PNG, export's raw bytes over a bare frame, program over a tape or\n"
        << "snapshot that program wrote (not over a game's).\n\n"
        << "The batch forms (--output-dir=DIR) do every INPUT as the single call would and write its\n"
        << "output into DIR under the input's name with the command's extension; --jobs=N works on N\n"
        << "files at a time (default: the number of cores). Two inputs whose outputs would lead to the\n"
        << "same file, or an output that leads to an input (a link in DIR), are a usage error, found\n"
        << "before anything is written.\n\n"
        << "Exit status: 0 when every file was written, 1 when any input failed,\n"
        << "2 for a usage error.\n";
}

// Help for one command goes to the output stream given by the caller, as it was asked for; the
// usage errors below go to the error stream.
void printCommandHelp(const CommandSpec& command, std::ostream& out) {
    out << "Usage: " << Program << ' ' << command.synopsis << '\n';
    if (command.batchSynopsis != nullptr) out << "       " << Program << ' ' << command.batchSynopsis << '\n';
    out << '\n' << command.details << '\n';
    if (!command.options.empty()) {
        out << "\nOptions:\n";
        for (const OptionSpec& option : command.options) {
            out << "  " << option.name;
            // A flag has no valueName and is listed by its bare name, an option as name=VALUE.
            if (option.valueName != nullptr) out << '=' << option.valueName;
            out << "\n      " << option.help << '\n';
        }
    }
    out << "\nExit status: 0 when everything was written, 1 when any input failed, 2 for a usage error.\n";
}

// For errors met before a command is known, so it lists the usage of all commands. It returns the
// exit status, which lets runCli report and leave in one statement.
int printUsageError(const std::string& text, std::ostream& err) {
    err << Program << ": " << text << '\n';
    printShortUsage(err);
    return ExitUsage;
}

// The counterpart once the command is known: only its own usage is shown, and the hint leads to
// its own help.
int commandUsageError(const CommandSpec& command, const std::string& text, std::ostream& err) {
    err << Program << ' ' << command.name << ": " << text << '\n'
        << "Usage: " << Program << ' ' << command.synopsis << '\n';
    if (command.batchSynopsis != nullptr) err << "       " << Program << ' ' << command.batchSynopsis << '\n';
    err << "Try '" << Program << ' ' << command.name << " --help' for more information.\n";
    return ExitUsage;
}

// A command that takes several inputs anyway (gif) runs them as a batch when
// --jobs is given; the others need --output-dir for that.
bool runsAsBatch(const CommandSpec& command, const Arguments& arguments) {
    // Without a runOne there is nothing to call for a single file, so such a command is never run
    // as a batch, whatever options were given.
    if (command.runOne == nullptr) return false;
    return isBatch(arguments) || (command.lastOperandRepeats && arguments.value(JobsOption.name).has_value());
}

// Empty when the number of operands fits the command.
std::string operandCountError(const CommandSpec& command, const Arguments& arguments) {
    const std::vector<std::string>& operands = arguments.operands;
    // In a batch every operand is an input, so the command's own operand names do not apply and
    // one operand is enough.
    if (runsAsBatch(command, arguments)) return operands.empty() ? "missing INPUT" : "";
    // Reached only when the command does not run as a batch, where --jobs would have no effect; it
    // is refused rather than ignored.
    if (arguments.value(JobsOption.name)) return "--jobs goes with --output-dir";
    // operandsFor, where a command has one, lets the expected operands depend on the options
    // given.
    const std::vector<const char*> names = command.operandsFor ? command.operandsFor(arguments) : command.operands;
    // The number of operands given is also the index of the first missing name: with INPUT and
    // OUTPUT expected and one operand given, names[1] yields "missing OUTPUT".
    if (operands.size() < names.size()) return std::string("missing ") + names[operands.size()];
    // Here the index finds the first operand too many: with two names and three operands,
    // operands[2] is quoted. A repeating last operand takes any larger number.
    if (!command.lastOperandRepeats && operands.size() > names.size())
        return "unexpected operand '" + printableName(operands[names.size()]) + "'";
    return {};
}

// An existing output of another kind than the command writes.
Result<void> replacementRefusal(const CommandSpec& command, const Arguments& arguments,
                                const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    // A command that does not say what kind it writes is not checked against existing files.
    if (command.writes == nullptr) return {};
    // --force does not skip the loop; it is passed on, and replacementProblem takes it into
    // account for each output.
    const bool force = arguments.has(ForceOption.name);
    for (const std::string& output : outputs)
        BLOKARO_TRY(replacementProblem(output, command.writes(arguments, output), inputs, force));
    return {};
}

}  // namespace

// The order of the steps matters: help comes before errors, errors in the arguments before the
// checks that look at files, and those before the work. The streams are parameters, so a caller
// can collect the output instead of showing it.
int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) return printUsageError("no command given", err);
    const std::string& first = arguments.front();
    if (first == "--help") {
        printHelp(out);
        return ExitOk;
    }
    if (first == "--version") {
        out << Program << ' ' << BLOKARO_VERSION << '\n';
        return ExitOk;
    }
    const CommandSpec* command = findCommand(first);
    if (command == nullptr) {
        // A lone "-" has size 1 and is reported as an unknown command, while "-x" is reported as
        // an unknown option.
        const bool looksLikeOption = first.size() > 1 && first[0] == '-';
        return printUsageError(
            (looksLikeOption ? "unknown option '" : "unknown command '") + printableName(first) + "'", err);
    }

    const ParseResult parsed =
        parseArguments(std::vector<std::string>(arguments.begin() + 1, arguments.end()), command->options);
    // Tested before parsed.error, so --help is answered even when other arguments are wrong.
    if (parsed.arguments.helpWanted) {
        printCommandHelp(*command, out);
        return ExitOk;
    }
    std::string problem = parsed.error;
    // Each check runs only if those before it found nothing. validate can therefore count on
    // arguments that parsed and on a fitting number of operands.
    if (problem.empty()) problem = operandCountError(*command, parsed.arguments);
    if (problem.empty() && command->validate != nullptr)
        if (const Result<void> checked = command->validate(parsed.arguments); !checked)
            problem = checked.failure().detail;
    if (!problem.empty()) return commandUsageError(*command, problem, err);

    if (!runsAsBatch(*command, parsed.arguments)) {
        // Refusals that keep files from harm: one line, before anything is read.
        const std::vector<std::string> inputs = inputsOf(*command, parsed.arguments);
        const std::vector<std::string> outputs = outputsOf(*command, parsed.arguments);
        // A command that may rewrite its input skips the same-file check, but not the ones after
        // it. Each later check runs only while nothing has been refused, so the first refusal is
        // the one shown.
        Result<void> refused = command->mayRewriteInput ? Result<void>{} : sameFileProblem(inputs, outputs);
        if (refused) refused = replacementRefusal(*command, parsed.arguments, inputs, outputs);
        if (refused && command->refuse != nullptr) refused = command->refuse(parsed.arguments);
        // The arguments are well formed here, so the message comes without the usage text, though
        // the exit status is that of a usage error.
        if (!refused) {
            err << Program << ' ' << command->name << ": " << refused.failure().detail << '\n';
            return ExitUsage;
        }
    }

    Diagnostics diagnostics(err);
    if (runsAsBatch(*command, parsed.arguments)) {
        std::vector<BatchFile> files;
        // batchOutput may return an empty name for an input that names no file; checkBatch finds
        // it before the name is used.
        for (const std::string& input : parsed.arguments.operands)
            files.push_back({input, command->batchOutput(parsed.arguments, input)});
        if (const Result<void> checked = checkBatch(parsed.arguments, files, command->mayRewriteInput); !checked)
            return commandUsageError(*command, checked.failure().detail, err);
        // Every output's old content is looked at before anything is written.
        for (const BatchFile& file : files) {
            // This loop has to finish before runBatch starts. Checking each file just before its
            // own work would leave earlier outputs written when a later one is refused.
            if (const Result<void> refused =
                    replacementRefusal(*command, parsed.arguments, {file.input}, {file.output});
                !refused) {
                err << Program << ' ' << command->name << ": " << refused.failure().detail << '\n';
                return ExitUsage;
            }
        }
        // startThread stays empty, which makes runBatch use its default way of starting helpers.
        BatchOptions options;
        options.jobs = jobsWanted(parsed.arguments);
        // Both tests are needed: standard error may be a terminal while err is some other stream,
        // which would then receive the escape sequences.
        options.showProgress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
        // The folder is empty when a command runs as a batch through --jobs alone, and runBatch
        // then makes none. The function passed in is called from several threads at once, so
        // runOne must allow that; the parsed arguments are shared between the calls and only read
        // here.
        runBatch(parsed.arguments.value(OutputDirOption.name).value_or(""), files, options, err, diagnostics,
                 [&](const BatchFile& file, Diagnostics& fileDiagnostics) {
                     command->runOne(parsed.arguments, file.input, file.output, fileDiagnostics);
                 });
    } else if (command->print != nullptr) {
        command->print(parsed.arguments, out, diagnostics);
    } else {
        // The same test as for the batch, but here the progress belongs to Diagnostics, and
        // finishProgress closes it after the run.
        if (&err == &std::cerr && ::isatty(STDERR_FILENO) == 1) diagnostics.showProgress();
        command->run(parsed.arguments, diagnostics);
        diagnostics.finishProgress();
    }
    // For a batch this relies on runBatch having noted in diagnostics any failure of a file or of
    // the folder; one failed input is enough to change the status.
    return diagnostics.anyFailed() ? ExitInputFailed : ExitOk;
}

}  // namespace blokaro::cli
