// The unpacker's source as coders get it: included after a call to it,
// pasmo and z80asm must both assemble it to the bytes the project embeds. A
// missing tool fails the test (scripts/install-deps installs both).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tool_runs.h"
#include "z80/unpack_lz4_code.h"

namespace blokaro::test {
namespace {

TEST(Lz4UnpackSource, PasmoAndZ80asmAssembleTheEmbeddedBytes) {
    ScratchFolder folder;
    std::ofstream(folder / "main.asm")
        << "        org 0\n        call unpack_lz4\n        include \"unpack_lz4.asm\"\n";
    // The call lands just past itself, on the routine's first byte.
    std::vector<std::uint8_t> expected{0xCD, 0x03, 0x00};
    expected.insert(expected.end(), z80::unpack_lz4_code.begin(), z80::unpack_lz4_code.end());
    const std::string cd = "cd '" + folder.path().string() + "' && ";
    const std::string include = " -I '" BLOKARO_LZ4_SOURCE_DIR "' ";
    const std::pair<const char*, std::string> assemblers[] = {
        {"pasmo", "pasmo" + include + "main.asm pasmo.bin"},
        {"z80asm", "z80asm" + include + "-o z80asm.bin main.asm"},
    };
    for (const auto& [tool, command] : assemblers) {
        ASSERT_TRUE(toolInstalled(tool)) << tool << " is not installed; scripts/install-deps installs it";
        const ToolRun run = runTool(cd + command);
        EXPECT_EQ(run.status, 0) << tool << ":\n" << run.output;
        EXPECT_EQ(run.output, "") << tool;
        EXPECT_EQ(readBytes(folder / (std::string(tool) + ".bin")), expected) << tool;
    }
}

}  // namespace
}  // namespace blokaro::test
