/*
 * Runs shell command lines for the tests and decodes the Intel HEX text a linker leaves. A run
 * collects its output in a log inside a temporary folder and reads it back before that folder
 * goes. The decoder gathers bytes by address first and lays them out afterwards, so records may
 * come in any order.
 */
#include "tool_runs.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "scratch_folder.h"

namespace blokaro::test {

ToolRun runTool(const std::string& commandLine) {
    ScratchFolder folder;
    const std::string log = folder / "output";
    // The parentheses make the redirection cover each command of a chain such as "cd x && gcc y",
    // not just the last.
    const int raw = std::system(("( " + commandLine + " ) >'" + log + "' 2>&1").c_str());
    ToolRun run;
    if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    std::ifstream in(log, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

bool toolInstalled(const std::string& name) { return runTool("command -v " + name).status == 0; }

std::string bytesOfIntelHex(const std::string& text) {
    std::map<unsigned long, char> memory;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // The shortest record has 11 characters: the colon, then 2 digits of count, 4 of address,
        // 2 of type and 2 of checksum.
        if (line[0] != ':' || line.size() < 11) return {};
        const auto field = [&line](std::size_t at, std::size_t digits) {
            return std::stoul(line.substr(at, digits), nullptr, 16);
        };
        const unsigned long count = field(1, 2);
        const unsigned long address = field(3, 4);
        const unsigned long type = field(7, 2);
        if (line.size() < 11 + 2 * count) return {};
        if (type != 0) continue;  // end of file and other records carry no data
        for (unsigned long i = 0; i < count; ++i) memory[address + i] = static_cast<char>(field(9 + 2 * i, 2));
    }
    if (memory.empty()) return {};
    std::string bytes(memory.rbegin()->first + 1, '\0');
    for (const auto& [address, byte] : memory) bytes[address] = byte;
    return bytes;
}

}  // namespace blokaro::test
