// to-chunk and to-screen against the conversion and the chunk's screen save
// run in-process; the failures every command shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_runner.h"
#include "file_system/file_prefix.h"
#include "fixtures.h"
#include "model/chunk.h"
#include "model/conversion.h"

namespace blokaro::test {
namespace {

// The expected file content for to-chunk: the same conversion done in the test process, so that
// the command is compared with the library and not with stored bytes.
Bytes chunkOf(const ScreenImage& screen, OverflowMode mode) {
    ChunkImage chunk{};
    convertScreenToChunk(screen, chunk, true, mode);
    return bytesOf(chunk);
}

// A null colours selects the start-up screen as the source of colours and also passes false for
// the flag that says colours were loaded. Both have to change together, so callers only choose
// between a pointer and null.
Bytes screenOf(const ChunkImage& chunk, const ScreenImage* colours) {
    ScreenImage out{};
    chunkToScreenImage(chunk, colours ? *colours : newScreenImage(), colours != nullptr, out);
    return bytesOf(out);
}

// The start-up screen with the first bytes of file, as Picture > "Open.." loads it.
ScreenImage openedScreen(const std::string& file) {
    ScreenImage screen = newScreenImage();
    // Only as many bytes as the file has are replaced. For a file of 100 bytes, bytes 100 to 6911
    // keep what newScreenImage put there; a file longer than the screen is cut at screen.size().
    readFilePrefix(file, screen.data(), screen.size());
    return screen;
}

// Runs the command once per spelling of the overflow option: left out, joined with an equals sign,
// and given as a separate word. Leaving it out must give the same bytes as clamp.
TEST(CliToChunk, ConvertsAsAutoconvertWithEitherOverflowMode) {
    ScratchFolder folder;
    const ScreenImage screen = patternScreen();
    writeBytes(folder / "pic.scr", bytesOf(screen));
    // The pattern has to contain cells on which the two modes disagree. If both gave the same
    // chunk, the cases below would pass even when the option was ignored.
    ASSERT_NE(chunkOf(screen, OverflowMode::ClampTo15), chunkOf(screen, OverflowMode::Subtract15));

    const struct {
        std::vector<std::string> options;
        OverflowMode mode;
    } cases[] = {{{}, OverflowMode::ClampTo15},
                 {{"--overflow=clamp"}, OverflowMode::ClampTo15},
                 {{"--overflow=and"}, OverflowMode::Subtract15},
                 {{"--overflow", "and"}, OverflowMode::Subtract15}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"to-chunk"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // The options go between the command and the two paths. Each round writes to the same
        // pic.chk, so from the second round on the command also has to replace an existing output.
        arguments.insert(arguments.end(), {folder / "pic.scr", folder / "pic.chk"});
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readBytes(folder / "pic.chk"), chunkOf(screen, c.mode));
    }
}

// A wrong size is a warning, not a failure: the exit code stays 0 and an output is still written.
// Comparing the whole of run.err also proves that nothing but this one line is printed.
TEST(CliToChunk, ShortOrLongFileWarnsOnOneLineAndLoadsByThePrefixRule) {
    ScratchFolder folder;
    const Bytes full = bytesOf(patternScreen());
    const struct {
        std::size_t size;
        const char* warning;
    } cases[] = {{100, "100 bytes, not 6912"}, {1, "1 bytes, not 6912"}, {7000, "7000 bytes, not 6912"}};
    for (const auto& c : cases) {
        // Builds a file of exactly c.size bytes. For 100 the range is the first 100 bytes and the
        // resize changes nothing; for 7000 the range stops at 6912 and the resize appends 88 bytes
        // of 0xAA, which must not reach the result.
        Bytes content(full.begin(), full.begin() + static_cast<long>(std::min(c.size, full.size())));
        content.resize(c.size, 0xAA);
        writeBytes(folder / "odd.scr", content);
        const CliRun run = runCli({"to-chunk", folder / "odd.scr", folder / "odd.chk"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "blokaro-cli: warning: " + (folder / "odd.scr") + ": " + c.warning +
                               (c.size < 6912 ? "; the rest of the screen keeps its start-up content\n"
                                              : "; only the first 6912 are used\n"));
        // The expected picture is loaded from the same odd file by the prefix rule, so the short
        // and the long sizes need no separate expectations.
        EXPECT_EQ(readBytes(folder / "odd.chk"), chunkOf(openedScreen(folder / "odd.scr"), OverflowMode::ClampTo15));
    }
}

TEST(CliToChunk, DashIsAnOrdinaryFileName) {
    ScratchFolder folder;
    writeBytes(folder / "-", bytesOf(patternScreen()));
    // The bare word "-" can only be passed by running inside the folder, since folder / "-" would
    // be a longer path. The relative out.chk lands in the same folder for the same reason.
    const CliRun run = runCli({"to-chunk", "-", "out.chk"}, inFolder(folder.path().string()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "out.chk"), chunkOf(patternScreen(), OverflowMode::ClampTo15));
}

TEST(CliToScreen, WritesTheChunksScreenSaveWithDefaultOrLoadedColours) {
    ScratchFolder folder;
    const ChunkImage chunk = patternChunk();
    const ScreenImage colours = patternScreen();
    writeBytes(folder / "pic.chk", bytesOf(chunk));
    writeBytes(folder / "colours.scr", bytesOf(colours));

    // Without a colour option the result must match the start-up colours; the second run below
    // uses the same chunk, so only the colours can make the two results differ.
    CliRun run = runCli({"to-screen", folder / "pic.chk", folder / "plain.scr"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(folder / "plain.scr"), screenOf(chunk, nullptr));

    run = runCli(
        {"to-screen", "--colours-from=" + (folder / "colours.scr"), folder / "pic.chk", folder / "coloured.scr"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(folder / "coloured.scr"), screenOf(chunk, &colours));
}

TEST(CliToScreen, ShortColourScreenKeepsStartUpAttributesBeyondItsEnd) {
    ScratchFolder folder;
    const ChunkImage chunk = patternChunk();
    Bytes colours = bytesOf(patternScreen());
    // All 6144 bitmap bytes stay, and 100 of the 768 attributes. The other 668 attributes must
    // come from the start-up screen, which openedScreen reproduces for the expected value.
    colours.resize(6144 + 100);
    writeBytes(folder / "pic.chk", bytesOf(chunk));
    writeBytes(folder / "short.scr", colours);

    const CliRun run =
        runCli({"to-screen", "--colours-from", folder / "short.scr", folder / "pic.chk", folder / "out.scr"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("warning: " + (folder / "short.scr") + ": 6244 bytes, not 6912"), std::string::npos)
        << run.err;
    const ScreenImage opened = openedScreen(folder / "short.scr");
    EXPECT_EQ(readBytes(folder / "out.scr"), screenOf(chunk, &opened));
}

// One failing command line with the message it must give. Paths are written as tokens because the
// table is built before a test has created its scratch folder; the test body expands them.
struct FailureCase {
    std::vector<std::string>
        arguments;     // {IN}, {CHUNK}, {MISSING}, {TEXT}, {FOLDER}, {NOPE} (a missing folder), {OUT} stand for paths
    std::string file;  // the name the message must carry
    std::string reason;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter, so a failing
// case is reported by its command line.
void PrintTo(const FailureCase& c, std::ostream* os) {
    for (const std::string& word : c.arguments) *os << word << ' ';
}

class CliInputFailure : public ::testing::TestWithParam<FailureCase> {};

// Each case runs against the same small set of inputs: a good screen, a good chunk, 5000 bytes of
// text that are neither, and an empty folder. The names behind {MISSING}, {NOPE} and {OUT} are
// deliberately not created.
TEST_P(CliInputFailure, ExitsWithOneAndOneLineNamingTheFileAndReason) {
    ScratchFolder folder;
    writeBytes(folder / "in.scr", bytesOf(patternScreen()));
    writeBytes(folder / "in.chk", bytesOf(patternChunk()));
    writeBytes(folder / "notes.txt", Bytes(5000, 'x'));
    std::filesystem::create_directory(folder / "sub");
    auto expand = [&](std::string text) {
        // Tokens are replaced anywhere in a word, so "--colours-from={MISSING}" and "{NOPE}/x.chk"
        // work as well as a lone "{IN}". The search resumes after the inserted path, so inserted
        // text is not searched again for the same token.
        for (const auto& [token, replacement] : {std::pair<std::string, std::string>{"{IN}", folder / "in.scr"},
                                                 {"{CHUNK}", folder / "in.chk"},
                                                 {"{MISSING}", folder / "missing.scr"},
                                                 {"{TEXT}", folder / "notes.txt"},
                                                 {"{FOLDER}", folder / "sub"},
                                                 {"{NOPE}", folder / "nope"},
                                                 {"{OUT}", folder / "out"}})
            for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + replacement.size()))
                text.replace(at, token.size(), replacement);
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& word : GetParam().arguments) arguments.push_back(expand(word));
    // Taken after the inputs are in place and before the run, so any file the command adds or
    // removes shows up in the comparison at the end.
    const auto before = folder.entries();

    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 1);
    // The file name goes through the same expansion as the arguments, so the message must repeat
    // the path just as it was given on the command line.
    EXPECT_EQ(run.err, "blokaro-cli: " + expand(GetParam().file) + ": " + GetParam().reason + "\n");
    EXPECT_EQ(folder.entries(), before);  // nothing written, no temporary file left
}

// The cases fall into three groups: inputs that cannot be opened, inputs of the wrong kind for the
// command or option, and outputs in a folder that does not exist. In the last group the input is
// valid, so the failure can only come from writing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliInputFailure,
    ::testing::Values(
        FailureCase{{"to-chunk", "{MISSING}", "{OUT}.chk"}, "{MISSING}", "cannot open: No such file or directory"},
        FailureCase{{"to-chunk", "{FOLDER}", "{OUT}.chk"}, "{FOLDER}", "cannot open: Is a directory"},
        FailureCase{{"to-screen", "{MISSING}", "{OUT}.scr"}, "{MISSING}", "cannot open: No such file or directory"},
        FailureCase{{"to-screen", "--colours-from={MISSING}", "{CHUNK}", "{OUT}.scr"},
                    "{MISSING}",
                    "cannot open: No such file or directory"},
        FailureCase{{"preview", "{MISSING}", "{OUT}.png"}, "{MISSING}", "cannot open: No such file or directory"},
        FailureCase{{"preview", "--colours-from={MISSING}", "{CHUNK}", "{OUT}.png"},
                    "{MISSING}",
                    "cannot open: No such file or directory"},
        FailureCase{{"preview", "{TEXT}", "{OUT}.png"}, "{TEXT}", "not a screen or chunk picture"},
        FailureCase{{"edit", "--invert", "{MISSING}", "{OUT}"}, "{MISSING}", "cannot open: No such file or directory"},
        FailureCase{{"edit", "--invert", "{TEXT}", "{OUT}"}, "{TEXT}", "not a screen or chunk picture"},
        FailureCase{
            {"edit", "--invert", "{IN}", "{OUT}"}, "{IN}", "not a chunk picture (--invert edits chunk pictures)"},
        FailureCase{{"edit", "--swap-halves", "{IN}", "{OUT}"},
                    "{IN}",
                    "not a chunk picture (--swap-halves edits chunk pictures)"},
        FailureCase{
            {"edit", "--invert-data", "{CHUNK}", "{OUT}"}, "{CHUNK}", "not a screen (--invert-data edits screens)"},
        FailureCase{
            {"edit", "--invert-all", "{CHUNK}", "{OUT}"}, "{CHUNK}", "not a screen (--invert-all edits screens)"},
        FailureCase{{"edit", "--optimize", "{CHUNK}", "{OUT}"}, "{CHUNK}", "not a screen (--optimize edits screens)"},
        FailureCase{{"split", "{CHUNK}", "{OUT}"}, "{CHUNK}", "not a screen (split takes a screen)"},
        FailureCase{{"split", "{MISSING}", "{OUT}"}, "{MISSING}", "cannot open: No such file or directory"},
        FailureCase{{"to-chunk", "{IN}", "{NOPE}/x.chk"}, "{NOPE}/x.chk", "cannot write: No such file or directory"},
        FailureCase{
            {"to-screen", "{CHUNK}", "{NOPE}/x.scr"}, "{NOPE}/x.scr", "cannot write: No such file or directory"},
        FailureCase{{"preview", "{IN}", "{NOPE}/x.png"}, "{NOPE}/x.png", "cannot write: No such file or directory"},
        FailureCase{{"preview", "{CHUNK}", "{NOPE}/x.jpg"}, "{NOPE}/x.jpg", "cannot write: No such file or directory"},
        FailureCase{{"edit", "--invert-data", "{IN}", "{NOPE}/x.scr"},
                    "{NOPE}/x.scr",
                    "cannot write: No such file or directory"},
        FailureCase{{"edit", "--invert", "{CHUNK}", "{NOPE}/x.chk"},
                    "{NOPE}/x.chk",
                    "cannot write: No such file or directory"}));

// Writes that fail halfway (the file-size limit holds for root too).
TEST(CliFailedWrite, LeavesAnExistingOutputUntouchedAndNoPartialFile) {
    // The old content is 10 bytes, well under the 1024-byte limit used below, so it differs in
    // length from any partly written output.
    const Bytes old(10, 'o');
    const struct {
        std::vector<std::string> arguments;  // IN, CHUNK and OLD... stand for paths in the folder
        std::string output;                  // the file in the folder whose write fails
    } cases[] = {
        {{"to-chunk", "IN", "OLD.chk"}, "old.chk"},
        {{"to-screen", "CHUNK", "OLD.scr"}, "old.scr"},
        {{"edit", "--invert", "CHUNK", "OLD.chk"}, "old.chk"},
        {{"preview", "IN", "OLD.bmp"}, "old.bmp"},
        {{"gif", "IN"}, "in.gif"},
        // 6144 bytes of bitmap are over the limit, 768 attributes are not:
        // neither file is written.
        {{"split", "IN", "OLD"}, "old.dat"},
    };
    // A fresh folder for each case keeps the listing comparison exact: nothing from an earlier
    // command can be mistaken for a leftover.
    for (const auto& c : cases) {
        ScratchFolder folder;
        writeBytes(folder / "in.scr", bytesOf(flashingScreen()));
        writeBytes(folder / "in.chk", bytesOf(patternChunk()));
        auto path = [&folder](const std::string& word) {
            // IN and CHUNK must match the whole word, while OLD is a prefix whose rest is kept:
            // "OLD.chk" becomes old.chk and plain "OLD" becomes old. Other words, such as
            // "to-chunk" and "--invert", pass through unchanged.
            if (word == "IN") return folder / "in.scr";
            if (word == "CHUNK") return folder / "in.chk";
            return word.rfind("OLD", 0) == 0 ? folder / ("old" + word.substr(3)) : word;
        };
        std::vector<std::string> arguments;
        for (const std::string& word : c.arguments) arguments.push_back(path(word));
        const std::string output = folder / c.output;
        // The output exists before the run. For split only old.dat is created, so an old.atr left
        // behind by the command would change the listing.
        writeBytes(output, old);
        const auto expectedEntries = folder.entries();

        // ignoreFileSizeSignal keeps its default of true here, so the write returns an error that
        // the command can report. The limit also covers the files that capture its output, so the
        // message itself has to stay below 1024 bytes.
        const CliRun run = runCli(arguments, withFileSizeLimit(1024));
        EXPECT_EQ(run.exitCode, 1) << c.output;
        EXPECT_EQ(run.err, "blokaro-cli: " + output + ": cannot write: File too large\n");
        EXPECT_EQ(readBytes(output), old) << c.output;
        EXPECT_EQ(folder.entries(), expectedEntries) << c.output;  // no temporary file left
    }
}

}  // namespace
}  // namespace blokaro::test
