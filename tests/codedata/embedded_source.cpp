/*
 * Assembles a routine's source with pasmo and with z80asm and expects both to give the bytes
 * embedded for it. A small main.asm in a scratch folder calls the routine and includes its source,
 * so each binary is a three-byte call followed by the routine, compared whole.
 */
#include "embedded_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "scratch_folder.h"
#include "tool_runs.h"

namespace blokaro::test {

void expectBothAssemblersGiveEmbeddedBytes(const std::string& routine, const std::string& sourceDir,
                                           std::span<const std::uint8_t> embedded) {
    ScratchFolder folder;
    std::ofstream(folder / "main.asm") << "        org 0\n        call " << routine << "\n        include \"" << routine
                                       << ".asm\"\n";
    // The call lands just past itself, on the routine's first byte.
    std::vector<std::uint8_t> expected{0xCD, 0x03, 0x00};
    expected.insert(expected.end(), embedded.begin(), embedded.end());
    const std::string cd = "cd '" + folder.path().string() + "' && ";
    const std::string include = " -I '" + sourceDir + "' ";
    // The output files are named after the tools, as the comparison builds the name from the tool.
    const std::pair<const char*, std::string> assemblers[] = {
        {"pasmo", "pasmo" + include + "main.asm pasmo.bin"},
        {"z80asm", "z80asm" + include + "-o z80asm.bin main.asm"},
    };
    for (const auto& [tool, command] : assemblers) {
        ASSERT_TRUE(toolInstalled(tool)) << tool << " is not installed; scripts/install-deps installs it";
        const ToolRun run = runTool(cd + command);
        EXPECT_EQ(run.status, 0) << tool << ":\n" << run.output;
        // A warning fails the test too, even with status 0.
        EXPECT_EQ(run.output, "") << tool;
        EXPECT_EQ(readBytes(folder / (std::string(tool) + ".bin")), expected) << tool;
    }
}

}  // namespace blokaro::test
