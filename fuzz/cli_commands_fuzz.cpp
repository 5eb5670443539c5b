// Every command of the command line, run in process on an input file of any
// content, singly and in batches: exit status 0 or 1 (2 only where an option
// may not suit the input), each message one "blokaro-cli: " line, the output
// complete when the run succeeded, and no temporary file left.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "fuzz_support.h"

using namespace blokaro;

namespace {

struct Output {
    std::string file;
    std::size_t size = 0;  // 0: any size above 0
    bool frames = false;   // a whole number of frames of that size, at least one
};

struct Run {
    std::vector<std::string> words;  // IN, COLOURS, OUT, FOLDER and STEM stand for the scratch files
    std::vector<Output> outputs;
    bool usageMayFail = false;   // an option that suits one kind of input only
    bool severalInputs = false;  // a failure may keep what the other inputs gave
};

// The last one holds a line feed and a byte that is not UTF-8: messages must still be one line each.
const char* const InputNames[] = {"in.scr", "in.chk", "in.SCR", "in", "in.bin", "in\n\x9f.scr"};

std::vector<Run> runsFor(std::uint8_t pick) {
    return {
        {{"to-chunk", "IN", "OUT"}, {{"OUT", 1536}}},
        {{"to-chunk", "--overflow=and", "IN", "OUT"}, {{"OUT", 1536}}},
        {{"to-screen", "IN", "OUT"}, {{"OUT", 6912}}},
        {{"to-screen", "--colours-from=COLOURS", "IN", "OUT"}, {{"OUT", 6912}}},
        {{"preview", "IN", "OUT.bmp"}, {{"OUT.bmp", 147510}}},
        {{"preview", "--black-white", "IN", "OUT.png"}, {{"OUT.png", 0}}},
        {{"preview", "--colours-from=COLOURS", "IN", "OUT.jpg"}, {{"OUT.jpg", 0}}},
        {{"gif", "IN"}, {}},
        {{"edit", pick & 1 ? "--invert" : "--swap-halves", "IN", "OUT"}, {{"OUT", 1536}}},
        {{"edit", pick & 1 ? "--invert-data" : "--invert-all", "IN", "OUT"}, {{"OUT", 6912}}},
        {{"edit", "--optimize", "IN", "OUT"}, {{"OUT", 6912}}},
        {{"split", "IN", "OUT"}, {{"OUT.dat", 6144}, {"OUT.atr", 768}}},
        {{"import", "IN", "OUT.chk"}, {{"OUT.chk", 1536, true}}},
        {{"import", "--dither=none", "--fit=cover", "--colours-from=COLOURS", "IN", "OUT.scr"},
         {{"OUT.scr", 6912, true}}},
        {{"import", "--invert", "--fit=stretch", "IN", pick & 1 ? "OUT.png" : "OUT.bmp"}, {{"OUT", 0}}},
        {{"import", "--delay=7", "IN", "IN", pick & 1 ? "OUT.gif" : "OUT.jpg"}, {{"OUT", 0}}},
        {{"import", "--as=screen", pick & 1 ? "--dither=ordered" : "--report", "IN", "OUT.scr"},
         {{"OUT.scr", 6912, true}}},
        {{"export", "IN", pick & 1 ? "OUT.asm" : "OUT.c"}, {{"OUT", 0}}},
        {{"export", "--label=picture", "IN", pick & 1 ? "OUT.h" : "OUT.bin"}, {{"OUT", 0}}},
        {{"export", pick & 1 ? "--layout=bytes" : "--layout=linear", "IN", "OUT.inc"}, {{"OUT.inc", 0}}, true},
        {{"program", "IN", pick & 1 ? "OUT.tap" : "OUT.sna"}, {{"OUT", 0}}},
        {{"program", "--pack=zx0", "--fps=12", "--colours-from=COLOURS", "IN", "OUT.z80"}, {{"OUT.z80", 0}}},
        {{"to-chunk", "--output-dir=FOLDER", "--jobs=2", "IN", "COLOURS"},
         {{"FOLDER/STEM.chk", 1536}, {"FOLDER/colours.chk", 1536}},
         false,
         true},
        {{"preview", "--output-dir=FOLDER", "--format=png", "--jobs=2", "IN", "COLOURS"},
         {{"FOLDER/STEM.png", 0}, {"FOLDER/colours.png", 0}},
         false,
         true},
        {{"gif", "--jobs=2", "IN", "COLOURS"}, {}, false, true},
    };
}

// The name without its last extension, as a batch names its output.
std::string stemOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Replaces the tokens left to right, so a replacement is never looked into again.
std::string expand(const std::string& word, const std::string& input) {
    const std::pair<std::string, std::string> tokens[] = {
        {"COLOURS", fuzz::scratchPath("colours.scr")},
        {"FOLDER", fuzz::scratchPath("batch")},
        {"STEM", stemOf(input)},
        {"IN", fuzz::scratchPath(input)},
        {"OUT", fuzz::scratchPath("out")},
    };
    std::string text;
    for (std::size_t at = 0; at < word.size();) {
        bool replaced = false;
        for (const auto& [token, value] : tokens) {
            if (word.compare(at, token.size(), token) != 0) continue;
            text += value;
            at += token.size();
            replaced = true;
            break;
        }
        if (!replaced) text += word[at++];
    }
    return text;
}

void checkMessages(const std::string& err) {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        fuzz::check(line.rfind("blokaro-cli: ", 0) == 0, "a message line without the program name");
    fuzz::check(err.empty() || err.back() == '\n', "a message without its line end");
}

void checkOutput(const Output& output, const std::string& inputName, const std::string& word) {
    // OUT alone stands for the run's output word, whatever its extension.
    const std::string file = output.file == "OUT" ? expand(word, inputName) : expand(output.file, inputName);
    const std::size_t written = fuzz::readFile(file).size();
    if (output.size == 0) {
        fuzz::check(written > 0, "an empty output");
    } else if (output.frames) {
        fuzz::check(written > 0 && written % output.size == 0, "an output of broken frames");
    } else {
        fuzz::check(written == output.size, "an output of the wrong size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint8_t pick = input.takeByteFromEnd();
    const std::uint8_t colourLength = input.takeByteFromEnd();
    const std::vector<Run> runs = runsFor(pick);
    const Run& run = runs[pick % runs.size()];
    const std::string inputName = InputNames[(pick / runs.size()) % std::size(InputNames)];

    // The colour screen is a slice of the input's end, the input file the rest.
    const fuzz::Bytes colours = input.takeBytesFromEnd(colourLength * 32u);
    fuzz::writeFile(fuzz::scratchPath("colours.scr"), colours.data(), colours.size());
    fuzz::writeFile(fuzz::scratchPath(inputName), input.rest(), input.restSize());
    const std::vector<std::string> before = fuzz::scratchEntries();

    std::vector<std::string> arguments;
    for (const std::string& word : run.words) arguments.push_back(expand(word, inputName));
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::runCli(arguments, out, err);

    const bool usageError = status == cli::ExitUsage && run.usageMayFail;
    fuzz::check(status == cli::ExitOk || status == cli::ExitInputFailed || usageError, "unexpected exit status");
    fuzz::check(out.str().empty(), "a command wrote to standard output");
    if (!usageError) checkMessages(err.str());
    const std::vector<std::string> after = fuzz::scratchEntries();
    if (status == cli::ExitOk) {
        for (const Output& output : run.outputs) checkOutput(output, inputName, run.words.back());
    } else if (!run.severalInputs) {
        // A failed run adds nothing: no partial output, no temporary file.
        fuzz::check(after == before, "a failed run left a file");
    }
    for (const std::string& name : after) {
        const std::string last = name.substr(name.rfind('/') + 1);
        fuzz::check(last.empty() || last[0] != '.', "a temporary file was left behind");
    }

    fuzz::clearScratch();
    return 0;
}
