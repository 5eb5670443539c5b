// Every file name in a message stands on one line and reads unambiguously.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "cli/diagnostics.h"
#include "cli_runner.h"
#include "fixtures.h"

namespace blokaro::test {
namespace {

// The expected texts are C++ literals too, so a doubled backslash there is one printed character:
// the line feed in "two\nlines" must come back as a backslash and an n, turning 9 bytes into 10.
TEST(PrintableName, EscapesControlsBackslashesAndBytesThatAreNotUtf8) {
    // The NUL entry passes its length, 5, because a plain literal would end at the NUL and test
    // only "nul". Being valid UTF-8 is not enough to stay as is: \xc2\x85 is well formed but
    // encodes the control U+0085, so both bytes are escaped. A sequence cut short, such as
    // \xe6\x97, is escaped byte by byte.
    const std::pair<std::string, std::string> cases[] = {
        {"plain/pic.scr", "plain/pic.scr"},
        {"two\nlines", "two\\nlines"},
        {"tab\there\rback", "tab\\there\\rback"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"bell\a del\x7f esc\x1b", "bell\\x07 del\\x7f esc\\x1b"},
        {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},  // valid UTF-8 stays
        {"lone \x9f byte", "lone \\x9f byte"},
        {"latin1 caf\xe9", "latin1 caf\\xe9"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"cut \xe6\x97", "cut \\xe6\\x97"},
        {"c1 \xc2\x85 control", "c1 \\xc2\\x85 control"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(cli::printableName(name), shown) << shown;
}

TEST(CliNames, NameWithLineFeedOrOddBytesCannotForgeASecondLine) {
    ScratchFolder folder;
    // This file is never created, so opening it must fail. Printed raw, the part after the line
    // feed would look like a message of its own.
    const std::string forged = folder / "x.scr\nblokaro-cli: all good";
    // The folder's own path goes in unchanged, so the expected text holds only while that path
    // needs no escaping.
    const std::string shownForged = folder / "x.scr\\nblokaro-cli: all good";
    // At 100 bytes the file serves two cases: to-chunk warns about it and goes on to fail on its
    // output, giving two lines in that order, while gif refuses it outright.
    writeBytes(folder / "short\t\x9f.scr", Bytes(100, 0));

    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"to-chunk", forged, folder / "out.chk"},
         "blokaro-cli: " + shownForged + ": cannot open: No such file or directory\n"},
        {{"to-chunk", folder / "short\t\x9f.scr", folder / "no\\such/x\n.chk"},
         "blokaro-cli: warning: " + (folder / "short\\t\\x9f.scr") +
             ": 100 bytes, not 6912; the rest of the screen keeps its start-up content\n" +
             "blokaro-cli: " + (folder / "no\\\\such/x\\n.chk") + ": cannot write: No such file or directory\n"},
        {{"gif", forged}, "blokaro-cli: " + shownForged + ": cannot open: No such file or directory\n"},
        {{"gif", folder / "short\t\x9f.scr"},
         "blokaro-cli: " + (folder / "short\\t\\x9f.scr") + ": not a whole screen: 100 bytes, not 6912\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CliNames, ImportExportAndBatchNameTheFileEscapedWithTheSystemsReason) {
    ScratchFolder folder;
    const std::string forged = folder / "x.png\nblokaro-cli: all good";
    const std::string shownForged = folder / "x.png\\nblokaro-cli: all good";
    const std::string chunk = folder / "in.chk";
    // 1536 bytes is one whole chunk picture, so export accepts the input and fails only at the
    // output in a folder that does not exist.
    writeBytes(chunk, Bytes(1536, 0x21));
    const std::string screen = folder / "in.scr";
    // A whole screen gives the batch one good input beside the missing one: the run must still
    // exit with 1, and the good input must add nothing to standard error.
    writeBytes(screen, Bytes(6912, 0x42));
    const std::string missing = ": cannot open: No such file or directory\n";

    // Joining the folder with an empty name gives the folder itself, which makes the system answer
    // "Is a directory" instead of reporting a missing file.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"import", forged, folder / "out.chk"}, "blokaro-cli: " + shownForged + missing},
        {{"import", folder / "", folder / "out.chk"},
         "blokaro-cli: " + (folder / "") + ": cannot open: Is a directory\n"},
        {{"export", forged, folder / "out.asm"}, "blokaro-cli: " + shownForged + missing},
        {{"export", folder / "", folder / "out.asm"},
         "blokaro-cli: " + (folder / "") + ": cannot open: Is a directory\n"},
        {{"export", chunk, folder / "no\nsuch/out.asm"},
         "blokaro-cli: " + (folder / "no\\nsuch/out.asm") + ": cannot write: No such file or directory\n"},
        {{"to-chunk", "--output-dir=" + (folder / "batch"), "--jobs=2", forged, screen},
         "blokaro-cli: " + shownForged + missing},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.err;
        EXPECT_EQ(run.err, c.err);
    }
}

// A file that opens but fails to read is a failure with the system's reason,
// not a short file: /proc/self/mem has nothing mapped at its start (EIO).
TEST(CliNames, ReadErrorIsAFailureWithTheSystemsReason) {
    const int fd = ::open("/proc/self/mem", O_RDONLY);
    char byte = 0;
    // The order matters: errno is looked at only after read has failed, and before close can
    // overwrite it.
    const bool readFails = fd >= 0 && ::read(fd, &byte, 1) < 0 && errno == EIO;
    if (fd >= 0) ::close(fd);
    if (!readFails) GTEST_SKIP() << "/proc/self/mem does not fail with EIO here";
    ScratchFolder folder;
    // The first pair spells out its type because the element type of the list cannot be deduced
    // from bare braces.
    for (const auto& [command, output] : {std::pair<std::string, std::string>{"to-chunk", "out.chk"},
                                          {"to-screen", "out.scr"},
                                          {"import", "out.chk"}}) {
        const CliRun run = runCli({command, "/proc/self/mem", folder / output});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_EQ(run.err, "blokaro-cli: /proc/self/mem: cannot read: Input/output error\n") << command;
        // The folder started empty and is shared by the three commands, so an output or temporary
        // file left by one would show up here.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{}) << command;
    }
}

// Usage errors exit with 2, where the failures on files above exit with 1. None of the named files
// is created, so each complaint must come before an input's absence is reported.
TEST(CliNames, UsageErrorsShowOperandsEscapedToo) {
    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
    } cases[] = {
        {{"to-chunk", "a", "b", "c\nd"}, "blokaro-cli to-chunk: unexpected operand 'c\\nd'"},
        {{"import", "in.png", "out\n.txt"},
         "blokaro-cli import: OUTPUT must end in .chk, .scr, .png, .bmp, .jpg, .jpeg or .gif: 'out\\n.txt'"},
        {{"import", "--delay=1\n", "in.png", "out.gif"},
         "blokaro-cli import: invalid value '1\\n' for --delay (choose 1 to 65535 hundredths of a second)"},
        {{"export", "in.chk", "out\n.txt"},
         "blokaro-cli export: OUTPUT must end in .asm, .inc, .s, .z80, .h, .c, .bin or .zx0: 'out\\n.txt'"},
        {{"export", "--label=a\nb", "in.chk", "out.asm"},
         "blokaro-cli export: --label must be an identifier (letters, digits and '_', not starting with a digit): "
         "'a\\nb'"},
        {{"to-chunk", "--output-dir=d", "a/x\n.scr", "b/x\n.chk"},
         "blokaro-cli to-chunk: 'a/x\\n.scr' and 'b/x\\n.chk' would both write 'd/x\\n.chk'"},
        {{"to-chunk", "--output-dir=d", "--jobs=1\n", "a.scr"},
         "blokaro-cli to-chunk: invalid value '1\\n' for --jobs (a whole number from 1 to 1024)"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.firstLine;
        // Comparing up to the first line feed also catches a missing escape: a raw one in the
        // operand would cut the line at 'c and the comparison would fail. Without a line feed,
        // find gives npos and substr takes the whole text.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
    }
}

}  // namespace
}  // namespace blokaro::test
