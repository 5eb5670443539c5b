#pragma once
// Runs the outside tools the data files are written for.
#include <string>

namespace blokaro::test {

struct ToolRun {
    int status = -1;     // the exit status; -1 when the tool did not exit normally
    std::string output;  // standard output and standard error together
};

// Through the shell: the tests build the command lines from their own
// scratch paths, which hold no quotes.
ToolRun runTool(const std::string& commandLine);

bool toolInstalled(const std::string& name);

// The bytes of an Intel HEX file from address 0 up to the highest written;
// unwritten bytes are 0. Empty when a line is not a valid record.
std::string bytesOfIntelHex(const std::string& text);

}  // namespace blokaro::test
