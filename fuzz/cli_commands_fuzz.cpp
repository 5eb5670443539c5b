// Every command of the command line, run in process on an input file of any
// content: exit status 0 or 1, each message one "blokaro-cli: " line, the
// output complete when the run succeeded, and no temporary file left.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "fuzz_support.h"

using namespace blokaro;

namespace {

struct Run {
    std::vector<std::string> words;                            // IN, COLOURS and OUT stand for the scratch files
    std::vector<std::pair<std::string, std::size_t>> outputs;  // file and its size; 0: any size above 0
};

const char* const InputNames[] = {"in.scr", "in.chk", "in.SCR", "in", "in.bin"};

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
    };
}

std::string expand(const std::string& word, const std::string& input) {
    std::string text = word;
    for (const auto& [token, file] :
         {std::pair<std::string, std::string>{"COLOURS", "colours.scr"}, {"IN", input}, {"OUT", "out"}}) {
        const auto at = text.find(token);
        if (at != std::string::npos) text.replace(at, token.size(), fuzz::scratchPath(file));
    }
    return text;
}

void checkMessages(const std::string& err) {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        fuzz::check(line.rfind("blokaro-cli: ", 0) == 0, "a message line without the program name");
    fuzz::check(err.empty() || err.back() == '\n', "a message without its line end");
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
    std::vector<std::string> before = fuzz::scratchEntries();

    std::vector<std::string> arguments;
    for (const std::string& word : run.words) arguments.push_back(expand(word, inputName));
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::runCli(arguments, out, err);

    fuzz::check(status == cli::ExitOk || status == cli::ExitInputFailed, "exit status neither 0 nor 1");
    fuzz::check(out.str().empty(), "a command wrote to standard output");
    checkMessages(err.str());
    std::vector<std::string> after = fuzz::scratchEntries();
    if (status == cli::ExitOk) {
        for (const auto& [file, expected] : run.outputs) {
            const std::size_t written = fuzz::readFile(expand(file, inputName)).size();
            fuzz::check(expected == 0 ? written > 0 : written == expected, "an output of the wrong size");
        }
    } else {
        // A failed run adds nothing: no partial output, no temporary file.
        fuzz::check(after == before, "a failed run left a file");
    }
    for (const std::string& name : after)
        fuzz::check(name.empty() || name[0] != '.', "a temporary file was left behind");

    fuzz::clearScratch();
    return 0;
}
