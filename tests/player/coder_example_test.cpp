// The example in the installed player source's opening comment, as a coder
// would use it: its lines assembled with pasmo beside the installed files,
// loaded at 24320 and run at `start`, play the two frames one every third TV
// frame on the contended machine, each as to-screen makes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/chunk.h"
#include "model/screen.h"
#include "support/scratch_folder.h"
#include "support/z80_machine.h"
#include "z80/chunk_player_code.h"

namespace blokaro::test {
namespace {

namespace player = z80::chunk_player_code_symbols;

// The comment's lines from "org 5F00h" to the include, without their "; ".
std::string exampleFrom(const std::string& source) {
    std::istringstream lines(source);
    std::string line, example;
    bool in = false;
    while (std::getline(lines, line)) {
        if (line.find("org 5F00h") != std::string::npos) in = true;
        if (!in) continue;
        example += line.substr(std::min<std::size_t>(2, line.size())) + "\n";
        if (line.find("include \"chunk_player.asm\"") != std::string::npos) break;
    }
    return example;
}

TEST(PlayerSource, TheExampleInItsCommentAssemblesAndPlays) {
    ScratchFolder folder;
    for (const char* file : {BLOKARO_PLAYER_SOURCE, BLOKARO_PARTS_SOURCE, BLOKARO_UNPACKER_SOURCE,
                             BLOKARO_LZ4_UNPACKER_SOURCE, BLOKARO_PATTERNS_SOURCE})
        std::filesystem::copy_file(file, folder.path() / std::filesystem::path(file).filename());
    std::ifstream in(BLOKARO_PLAYER_SOURCE);
    const std::string example = exampleFrom(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_NE(example.find("jp play"), std::string::npos) << example;
    std::ofstream(folder / "main.asm") << example;
    Bytes frames[2]{Bytes(1536), Bytes(1536)};
    for (std::size_t i = 0; i < 1536; ++i) {
        frames[0][i] = static_cast<std::uint8_t>(i * 7);
        frames[1][i] = static_cast<std::uint8_t>(255 - i / 3);
    }
    writeBytes(folder / "frame0.chk", frames[0]);
    writeBytes(folder / "frame1.chk", frames[1]);
    const std::string command = "cd '" + folder.path().string() + "' && pasmo --bin main.asm main.bin >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << example;

    const Bytes program = readBytes(folder / "main.bin");
    ASSERT_EQ(0x5F00 + program.size(), player::player_end);
    Z80Machine machine;
    machine.setContended(true);
    machine.load(0x5F00, program);
    machine.setSp(0x5E00);
    machine.setPc(static_cast<std::uint16_t>(0x5F00 + 2 * (3 + 1536)));  // start, after the two frames
    std::uint64_t last = 0;
    for (std::size_t shown = 0; shown < 5; ++shown) {
        ASSERT_EQ(machine.runUntil(player::frame_drawn, 40 * Z80Machine::frameTStates), Z80Machine::Stop::address);
        const std::uint64_t tv = Z80Machine::frameOf(machine.tstates());
        if (shown > 0) {
            EXPECT_EQ(tv - last, 3u) << shown;
        }
        last = tv;
        Bytes expected(ScreenBitmapSize);
        ChunkImage frame{};
        std::copy(frames[shown % 2].begin(), frames[shown % 2].end(), frame.begin());
        chunkToScreenBitmap(frame, expected.data());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), machine.memory().begin() + 0x4000)) << shown;
    }
}

}  // namespace
}  // namespace blokaro::test
