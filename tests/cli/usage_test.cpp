// Help, version and usage errors: exit status 2 and nothing written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "cli_runner.h"
#include "fixtures.h"

namespace blokaro::test {
namespace {

// Both help tests walk this table: each entry must stand word for word in the output of --help,
// and again after "Usage: blokaro-cli " as the first line of that command's own help. An entry has
// to begin with the command's name, because the second test cuts the name out of it. Neighbouring
// literals without a comma join into one string, as the program entry does on purpose.
const char* const Synopses[] = {
    "to-chunk [--overflow=clamp|and] [--screen=N|all] INPUT OUTPUT",
    "to-screen [--colours-from=SCREEN] [--screen=N] INPUT OUTPUT",
    "preview [--black-white] [--colours-from=SCREEN] [--screen=N] INPUT OUTPUT",
    "gif [--screen=N] INPUT...",
    "edit --invert|--swap-halves|--invert-data|--invert-all|--optimize [--screen=N|all] INPUT OUTPUT",
    "split [--screen=N] INPUT NAME",
    "export [--layout=LAYOUT] [--label=NAME] [--pack=zx0|none] [--screen=N|all] [--frames=FIRST[-LAST]] INPUT OUTPUT",
    "list FILE",
    "program [--machine=48|128] [--fps=N] [--strict] [--delta=on|off] [--colours-from=SCREEN] [--border=0..7] "
    "[--pack=zx0|none] "
    "[--frames=FIRST[-LAST]] INPUT OUTPUT",
};

TEST(CliHelp, HelpListsEveryCommandOnStandardOutput) {
    const CliRun run = runCli({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // The program name in front ties the match to a real synopsis line; order and surrounding text
    // are left open.
    for (const char* synopsis : Synopses)
        EXPECT_NE(run.out.find(std::string("blokaro-cli ") + synopsis), std::string::npos) << synopsis;
}

TEST(CliHelp, CommandHelpStartsWithItsUsageAndWinsOverBadArguments) {
    for (const char* synopsis : Synopses) {
        // Everything before the first space is the command: "gif [--screen=N] INPUT..." gives
        // "gif".
        const std::string command = std::string(synopsis).substr(0, std::string(synopsis).find(' '));
        // Missing operands and an unknown option do not stop the help.
        const CliRun run = runCli({command, "--bogus", "--help"});
        // The bad option comes before --help, so a parser that stopped at the first error would
        // exit with 2 here.
        EXPECT_EQ(run.exitCode, 0) << command;
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        // The newline at the end also fails a usage line that runs on past the synopsis.
        EXPECT_EQ(run.out.rfind(std::string("Usage: blokaro-cli ") + synopsis + "\n", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST(CliHelp, OptionsOfACommandAreDescribedInItsHelp) {
    const CliRun run = runCli({"edit", "--help"});
    // The line breaks on both sides ask for the option on a line of its own. Without them
    // "--invert" would be found inside "--invert-data", and each option inside the synopsis.
    for (const char* option : {"--invert", "--swap-halves", "--invert-data", "--invert-all", "--optimize"})
        EXPECT_NE(run.out.find(std::string("\n  ") + option + "\n"), std::string::npos) << option;
    EXPECT_NE(run.out.find("\"Invert data and attributes\""), std::string::npos);
}

// A shared option is described as the command takes it.
TEST(CliHelp, ScreenOptionIsDescribedForWhatEachCommandReads) {
    // Each row holds a text the help must contain and one it must not. Most texts run across a
    // line break, which ties the option to the first words of its description.
    const struct {
        const char* command;
        const char* described;
        const char* absent;
    } cases[] = {
        {"gif", "--screen=N\n      which screen of INPUT", "--colours-from"},
        {"split", "--screen=N\n      which screen of INPUT", "all:"},
        {"to-chunk", "--screen=N|all\n", "--colours-from"},
        {"to-screen", "--screen=N\n      which screen of --colours-from", "all:"},
        {"import", "--screen=N\n      which screen of --colours-from", "all:"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli({c.command, "--help"});
        EXPECT_NE(run.out.find(c.described), std::string::npos) << c.command << run.out;
        EXPECT_EQ(run.out.find(c.absent), std::string::npos) << c.command;
    }
}

TEST(CliHelp, VersionIsTheProjectVersion) {
    const CliRun run = runCli({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, so even one extra line would fail.
    EXPECT_EQ(run.out, std::string("blokaro-cli ") + BLOKARO_VERSION + "\n");
}

// A full disk under standard output: the text is lost, so the run failed.
TEST(CliHelp, HelpOrVersionThatCannotBeWrittenFails) {
    for (const char* option : {"--help", "--version"}) {
        // A shell does the redirection, which is why this goes through std::system. Every write to
        // /dev/full fails with ENOSPC, but a text this short may sit in the buffer until the last
        // flush, so the program has to check that flush as well.
        const std::string command = std::string(BLOKARO_CLI_PATH) + " " + option + " >/dev/full 2>/dev/null";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code: on Linux exit code 1 arrives as
        // 256. WEXITSTATUS means something only once WIFEXITED holds.
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 1) << option;
    }
}

struct UsageCase {
    std::vector<std::string> arguments;  // "IN" is an existing screen, "OUT" a path in the scratch folder
    // Searched for anywhere in standard error, so a row may give only the telling part of the
    // line.
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.message; }

class CliUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageError, ExitsWithTwoAShortUsageAndNoOutput) {
    ScratchFolder folder;
    // A real screen stands behind "IN", so a refusal comes from the words of the command line and
    // not from an input that is missing.
    writeBytes(folder / "in.scr", bytesOf(patternScreen()));
    std::vector<std::string> arguments;
    // The parameters are built before any scratch folder exists, so paths are filled in here. "IN"
    // must match exactly, while a word starting with "OUT" keeps its tail: "OUT.png" becomes
    // out.png and "OUT2" becomes out2 in the folder.
    for (const std::string& word : GetParam().arguments) {
        if (word == "IN")
            arguments.push_back(folder / "in.scr");
        else if (word.rfind("OUT", 0) == 0)
            arguments.push_back(folder / ("out" + word.substr(3)));
        else
            arguments.push_back(word);
    }
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // The input is still the sole entry, so not even an empty output was left behind.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.scr"});
}

// Each row runs as a test of its own and is named by its index, so a row put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageError,
    ::testing::Values(UsageCase{{}, "blokaro-cli: no command given"},
                      UsageCase{{"frob", "IN", "OUT"}, "blokaro-cli: unknown command 'frob'"},
                      UsageCase{{"--frob"}, "blokaro-cli: unknown option '--frob'"},
                      UsageCase{{"to-chunk", "--bogus", "IN", "OUT"}, "blokaro-cli to-chunk: unknown option '--bogus'"},
                      UsageCase{{"to-chunk", "-x", "IN", "OUT"}, "unknown option '-x'"},
                      UsageCase{{"to-chunk", "--overflow=max", "IN", "OUT"}, "invalid value 'max' for --overflow"},
                      UsageCase{{"to-chunk", "IN"}, "to-chunk: missing OUTPUT"},
                      UsageCase{{"to-chunk"}, "to-chunk: missing INPUT"},
                      UsageCase{{"to-chunk", "IN", "OUT", "OUT2"}, "unexpected operand"},
                      UsageCase{{"to-screen", "IN", "OUT", "--colours-from"}, "option '--colours-from' needs a value"},
                      UsageCase{{"to-screen", "--colours-from=", "IN", "OUT"}, "option '--colours-from' needs a value"},
                      UsageCase{{"preview", "--black-white=yes", "IN", "OUT.png"},
                                "option '--black-white' takes no value"},
                      UsageCase{{"preview", "IN", "OUT.gif"}, "OUTPUT must end in .bmp, .jpg, .jpeg or .png"},
                      UsageCase{{"preview", "IN", "OUT"}, "OUTPUT must end in"},
                      UsageCase{{"gif"}, "gif: missing INPUT"}, UsageCase{{"edit", "IN", "OUT"}, "choose one edit"},
                      UsageCase{{"edit", "--invert-data", "--optimize", "IN", "OUT"}, "choose only one edit"},
                      UsageCase{{"split", "IN"}, "split: missing NAME"},
                      // --screen picks a screen of --colours-from, which these need.
                      UsageCase{{"to-screen", "--screen=2", "IN", "OUT.scr"}, "there is no --colours-from"},
                      UsageCase{{"import", "--screen=2", "IN", "OUT.chk"}, "there is no --colours-from"}));

}  // namespace
}  // namespace blokaro::test
