// The batch forms (--output-dir, --jobs) against single calls of the same
// command on the same files.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <sstream>

#include "cli/batch.h"
#include "cli_runner.h"
#include "fixtures.h"

namespace blokaro::test {
namespace {

// A few different screens and chunk pictures, with the names a folder of them would have.
struct Inputs {
    ScratchFolder folder;
    std::vector<std::string> screens;
    std::vector<std::string> chunks;

    Inputs() {
        for (int i = 0; i < 5; ++i) {
            // Odd screens start from the flashing picture, even ones from the plain pattern.
            // Flipping byte i * 97 (0, 97, 194, 291, 388) then tells screens of the same kind
            // apart.
            ScreenImage screen = i % 2 ? flashingScreen() : patternScreen();
            screen[static_cast<std::size_t>(i * 97)] ^= 0xFF;
            // Screen 3 alone has an upper-case extension, which the GIF test needs: its single
            // export is named screen3.GIF, not screen3.gif.
            const std::string name = "screen" + std::to_string(i) + (i == 3 ? ".SCR" : ".scr");
            writeBytes(folder / name, bytesOf(screen));
            screens.push_back(folder / name);
            ChunkImage chunk = patternChunk();
            // i * 17 puts i in both halves of the byte: chunk 3 gets 0x33 at offset 93.
            chunk[static_cast<std::size_t>(i * 31)] = static_cast<std::uint8_t>(i * 17);
            writeBytes(folder / ("chunk" + std::to_string(i) + ".chk"), bytesOf(chunk));
            chunks.push_back(folder / ("chunk" + std::to_string(i) + ".chk"));
        }
    }
};

// Appends to its own copy of the first list, so callers can pass a braced list or a shared one
// such as in.screens without changing it.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Drops the folder and the last extension: /x/screen3.SCR gives screen3, the name a batch output
// is built on.
std::string stemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

TEST(CliBatch, EveryOutputIsWhatASingleCallWrites) {
    Inputs in;
    struct Case {
        std::vector<std::string> command;  // with its options
        bool chunks;                       // the inputs are chunk pictures, else screens
        // Wins over chunks when the inputs are picked. The ten stems, screen0 to chunk4, all
        // differ, so their outputs can share a folder.
        bool mixed;                        // both kinds
        std::string extension;
        // For the batch run only: a single call names its OUTPUT, whose extension gives the
        // format, and --format without --output-dir is refused.
        std::vector<std::string> batchOptions;
    };
    const std::string colours = "--colours-from=" + in.screens[1];
    const std::vector<Case> cases = {
        {{"to-chunk", "--overflow=and"}, false, false, "chk", {}},
        {{"to-screen", colours}, true, false, "scr", {}},
        {{"preview"}, false, true, "png", {"--format=png"}},
        {{"preview", "--black-white"}, false, false, "bmp", {"--format=bmp"}},
        {{"preview", colours}, true, false, "jpg", {"--format=jpg"}},
        {{"edit", "--optimize"}, false, false, "scr", {}},
        {{"edit", "--swap-halves"}, true, false, "chk", {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> inputs = c.mixed    ? joined(in.screens, in.chunks)
                                                : c.chunks ? in.chunks
                                                           : in.screens;
        ScratchFolder batch, single;
        const CliRun run = runCli(joined(
            joined(c.command, joined(c.batchOptions, {"--output-dir=" + batch.path().string(), "--jobs=3"})), inputs));
        ASSERT_EQ(run.exitCode, 0) << c.command[0] << ": " << run.err;
        EXPECT_EQ(batch.entries().size(), inputs.size()) << c.command[0];
        for (const std::string& input : inputs) {
            const std::string name = stemOf(input) + "." + c.extension;
            const CliRun one = runCli(joined(c.command, {input, single / name}));
            ASSERT_EQ(one.exitCode, 0) << one.err;
            // Both sides are true for an input without warnings and false for one with them: the
            // batch must name an input exactly when its single call says something. The wording is
            // not compared.
            EXPECT_EQ(run.err.find(input) == std::string::npos, one.err.empty()) << "the same warnings: " << input;
            const Bytes expected = readBytes(single / name);
            // Without this, two empty results would compare equal and prove nothing.
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(readBytes(batch / name), expected) << c.command[0] << " " << name;
        }
    }
}

TEST(CliBatch, GifIntoAFolderOrBesideTheInputs) {
    Inputs in;
    ScratchFolder batch;
    const CliRun run = runCli(joined({"gif", "--output-dir=" + (batch / "made/here"), "--jobs=4"}, in.screens));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& input : in.screens) {
        const CliRun one = runCli({"gif", input});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        // The single call writes beside the input: pic.scr -> pic.gif, PIC.SCR -> PIC.GIF.
        const std::string beside = input.substr(0, input.size() - 3) + (input.back() == 'R' ? "GIF" : "gif");
        // In an output folder the extension is lower-case whatever the input's: screen3.SCR gives
        // made/here/screen3.gif, but screen3.GIF beside the input.
        EXPECT_EQ(readBytes(batch / ("made/here/" + stemOf(input) + ".gif")), readBytes(beside)) << input;
    }
    // --jobs alone exports beside the inputs, as the single form does.
    std::vector<Bytes> before;
    // Keeps the single calls' bytes and removes their files, so the next run cannot pass on files
    // it did not write.
    for (const std::string& input : in.screens) {
        const std::string beside = input.substr(0, input.size() - 3) + (input.back() == 'R' ? "GIF" : "gif");
        before.push_back(readBytes(beside));
        std::filesystem::remove(beside);
    }
    const CliRun parallel = runCli(joined({"gif", "--jobs=2"}, in.screens));
    ASSERT_EQ(parallel.exitCode, 0) << parallel.err;
    for (std::size_t i = 0; i < in.screens.size(); ++i) {
        const std::string& input = in.screens[i];
        EXPECT_EQ(readBytes(input.substr(0, input.size() - 3) + (input.back() == 'R' ? "GIF" : "gif")), before[i]);
    }
}

TEST(CliBatch, AFailingInputLeavesTheOthersWrittenAndExitsWithOne) {
    Inputs in;
    ScratchFolder batch;
    std::vector<std::string> inputs = in.screens;
    // The bad inputs go in the middle (screen0, screen1, missing, tiny, screen2, screen3,
    // screen4), so good ones lie on both sides of them.
    inputs.insert(inputs.begin() + 2, in.folder / "missing.scr");
    writeBytes(in.folder / "tiny.scr", Bytes(10, 0xFF));
    inputs.insert(inputs.begin() + 3, in.folder / "tiny.scr");  // gif refuses a short screen
    const struct {
        std::string command;
        std::vector<std::string> messages;
        // Files expected from the seven inputs: to-chunk takes the 10-byte screen and writes six,
        // gif refuses it and writes five.
        std::size_t written;
    } cases[] = {
        {"to-chunk", {"missing.scr: cannot open"}, in.screens.size() + 1},
        {"gif", {"missing.scr: cannot open", "tiny.scr: not a whole screen"}, in.screens.size()},
    };
    for (const auto& c : cases) {
        ScratchFolder out;
        const CliRun run = runCli(joined({c.command, "--output-dir=" + out.path().string(), "--jobs=2"}, inputs));
        EXPECT_EQ(run.exitCode, 1) << c.command;
        for (const std::string& message : c.messages) EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        const std::string extension = c.command == "gif" ? "gif" : "chk";
        for (const std::string& input : in.screens)
            EXPECT_FALSE(readBytes(out / (stemOf(input) + "." + extension)).empty()) << input;
        // The exact count also shows that a refused input leaves no empty or partial file behind.
        EXPECT_EQ(out.entries().size(), c.written) << c.command;
    }
}

// A file whose work runs out of memory fails alone, in the words of every
// other lack of memory.
TEST(CliBatch, AFileOutOfMemoryFailsAloneAsEveryMemoryFailureIsWorded) {
    const std::vector<cli::BatchFile> files{{"a.scr", "a.chk"}, {"b.scr", "b.chk"}, {"c.scr", "c.chk"}};
    std::ostringstream err, expected;
    cli::Diagnostics overall(err), single(expected);
    // Reports the same failure through a second Diagnostics, so the expected text follows any
    // change of wording instead of being spelled out here.
    single.failWith("b.scr", Failure{Failed::Memory, ENOMEM, {}});
    std::atomic<int> done{0};
    cli::BatchOptions options;
    options.jobs = 2;
    cli::runBatch("", files, options, err, overall, [&done](const cli::BatchFile& file, cli::Diagnostics&) {
        // Thrown out of the work, not reported through its Diagnostics: runBatch has to catch it
        // itself, since an exception that escapes a std::thread ends the program.
        if (file.input == "b.scr") throw std::bad_alloc();
        ++done;
    });
    EXPECT_EQ(done.load(), 2);
    EXPECT_TRUE(overall.anyFailed());
    // Compared as a whole, so the failure is reported once and nothing is said of a.scr or c.scr.
    EXPECT_EQ(err.str(), expected.str());
    EXPECT_NE(err.str().find("out of memory"), std::string::npos) << err.str();
}

TEST(CliBatch, NamesThatCollideAreAUsageErrorBeforeAnythingIsWritten) {
    Inputs in;
    std::filesystem::create_directory(in.folder / "other");
    writeBytes(in.folder / "other/screen0.scr", bytesOf(patternScreen()));
    writeBytes(in.folder / "screen0.txt", bytesOf(patternScreen()));
    writeBytes(in.folder / "line\nfeed.scr", bytesOf(patternScreen()));
    writeBytes(in.folder / "other/line\nfeed.scr", bytesOf(patternScreen()));
    // Each pair shares a stem, and the output name is the stem plus .chk: screen0.scr and
    // screen0.txt would both become new/screen0.chk.
    const std::vector<std::vector<std::string>> collisions = {
        {in.screens[0], in.folder / "other/screen0.scr"},                    // the same name in two folders
        {in.screens[0], in.folder / "screen0.txt"},                          // the same name but for the extension
        {in.screens[1], in.screens[1]},                                      // one input twice
        {in.folder / "line\nfeed.scr", in.folder / "other/line\nfeed.scr"},  // named on one line
    };
    for (const auto& inputs : collisions) {
        ScratchFolder out;
        const CliRun run = runCli(joined({"to-chunk", "--output-dir=" + (out / "new")}, joined(in.screens, inputs)));
        EXPECT_EQ(run.exitCode, 2);
        std::string stem = stemOf(inputs[0]);
        // The message shows a line feed in a name as a backslash and an n, which keeps it on one
        // line; the expected stem is changed to match.
        if (const auto feed = stem.find('\n'); feed != std::string::npos) stem.replace(feed, 1, "\\n");
        EXPECT_NE(run.err.find("would both write '" + (out / "new/") + stem + ".chk'\n"), std::string::npos) << run.err;
        EXPECT_TRUE(out.entries().empty()) << "nothing written, not even the folder";
    }
}

TEST(CliBatch, AnOutputFolderThatCannotBeMadeIsNamedWithTheSystemsReason) {
    // Reasons that hold for root too: a file in the way, a name too long.
    Inputs in;
    writeBytes(in.folder / "plain", Bytes(3, 0));
    writeBytes(in.folder / "line\nfeed", Bytes(3, 0));
    const struct {
        std::string folder;
        // Looked for anywhere in the error, so the last case can leave out its 300 letters and
        // start at /sub. That many letters exceed the 255 bytes common Linux file systems allow
        // for one name.
        std::string message;
    } cases[] = {
        {in.folder / "plain", in.folder / "plain: cannot make the output folder: Not a directory"},
        {in.folder / "plain/sub", in.folder / "plain/sub: cannot make the output folder: Not a directory"},
        {in.folder / "line\nfeed/sub", in.folder / "line\\nfeed/sub: cannot make the output folder: Not a directory"},
        {in.folder / (std::string(300, 'a') + "/sub"), "/sub: cannot make the output folder: File name too long"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(joined({"to-chunk", "--output-dir=" + c.folder, "--jobs=2"}, in.screens));
        EXPECT_EQ(run.exitCode, 1) << c.message;
        // The first line feed is the last character, so five inputs give one message, not one
        // each. Empty output would pass here too, as npos equals size() - 1 for size 0; the next
        // check rules that out.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_NE(run.err.find(c.message + "\n"), std::string::npos) << run.err;
    }
    EXPECT_EQ(readBytes(in.folder / "plain").size(), 3u);
}

TEST(CliBatch, UsageErrors) {
    Inputs in;
    ScratchFolder out;
    const std::string dir = "--output-dir=" + out.path().string();
    // Whether --jobs may stand without --output-dir depends on the command: to-chunk refuses it,
    // while gif takes it and writes beside its inputs.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"preview", dir, in.screens[0]}, "--output-dir needs --format=bmp, jpg or png"},
        {{"preview", "--format=png", in.screens[0], out / "a.png"}, "--format goes with --output-dir"},
        {{"preview", dir, "--format=gif", in.screens[0]}, "invalid value 'gif' for --format"},
        {{"to-chunk", dir, "--jobs=0", in.screens[0]}, "invalid value '0' for --jobs"},
        {{"to-chunk", dir, "--jobs=two", in.screens[0]}, "invalid value 'two' for --jobs"},
        {{"to-chunk", "--jobs=2", in.screens[0], out / "a.chk"}, "--jobs goes with --output-dir"},
        {{"edit", dir, in.screens[0]}, "choose one edit"},
        {{"to-screen", dir}, "missing INPUT"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(out.entries().empty());
    }
}

TEST(CliBatch, MessagesOfManyThreadsStayWholeLines) {
    // Every input fails or warns; with eight threads at once no line may be cut into another.
    ScratchFolder in, out;
    std::vector<std::string> inputs;
    for (int i = 0; i < 60; ++i) {
        const std::string name = in / ("pic" + std::to_string(i) + ".scr");
        // Odd numbers get a file of 101 to 159 bytes, even ones none: 30 of each.
        if (i % 2) writeBytes(name, Bytes(static_cast<std::size_t>(100 + i), 1));  // short: a warning
        inputs.push_back(name);                                                    // the others are missing: a failure
    }
    const CliRun run = runCli(joined({"to-chunk", "--output-dir=" + out.path().string(), "--jobs=8"}, inputs));
    EXPECT_EQ(run.exitCode, 1);
    std::istringstream lines(run.err);
    std::size_t failures = 0, warnings = 0;
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests the start of the line only. A message cut into another would
        // leave a piece without this prefix.
        ASSERT_EQ(line.rfind("blokaro-cli: ", 0), 0u) << line;
        if (line.find(": cannot open") != std::string::npos && line.find("warning") == std::string::npos) ++failures;
        if (line.find("blokaro-cli: warning: ") == 0 &&
            line.find(" bytes, not 6912; the rest of the screen keeps its start-up content") != std::string::npos)
            ++warnings;
    }
    // Together with the prefix check, the exact counts catch a lost or merged line as well as a
    // cut one.
    EXPECT_EQ(failures, 30u);
    EXPECT_EQ(warnings, 30u);
    // A short screen still gives its chunk file; a missing one gives none.
    EXPECT_EQ(out.entries().size(), 30u);
}

}  // namespace
}  // namespace blokaro::test
