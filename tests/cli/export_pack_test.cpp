// export --pack=zx0, --pack=lz4 and .zx0 outputs: each file built by the
// tools it is written for, its streams unpacked by the reference decoder (or
// the LZ4 reader) back to the frames, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "codedata/data_layouts.h"
#include "lz4/lz4_packer.h"
#include "reference_unpack.h"
#include "scratch_folder.h"
#include "test_frames.h"
#include "tool_runs.h"
#include "zx0/zx0_packer.h"

namespace blokaro::test {
namespace {

// The two vectors run in parallel: streams[i] is the packed form of frames[i].
struct Packed {
    std::vector<Bytes> frames;   // each frame in the layout
    std::vector<Bytes> streams;  // each frame's stream
};

using Packer = Result<std::vector<std::uint8_t>> (*)(std::span<const std::uint8_t>);

Result<std::vector<std::uint8_t>> zx0Pack(std::span<const std::uint8_t> frame) { return zx0::tryPack(frame); }

// Computes in the test process what the command should produce, cutting the laid-out data into
// frames and packing each one on its own. The data must be a whole number of frames, as every
// slice takes a full layoutFrameSize bytes.
Packed packedFrames(const Bytes& input, DataLayout layout, Packer pack = zx0Pack) {
    const Bytes data = framesInLayout(layout, input);
    const std::size_t size = layoutFrameSize(layout);
    Packed packed;
    for (std::size_t at = 0; at < data.size(); at += size) {
        packed.frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                                   data.begin() + static_cast<std::ptrdiff_t>(at + size));
        packed.streams.push_back(pack(packed.frames.back()).value());
    }
    return packed;
}

// Low byte first, as the Z80 stores words: 300, or 0x012C, becomes 2C 01. Values must be below
// 65536 to fit the two bytes.
void appendWord(Bytes& bytes, std::size_t word) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

// The streams, then for several frames their addresses and their sizes.
Bytes assembledImage(const Packed& packed) {
    Bytes image;
    std::vector<std::size_t> starts;
    for (const Bytes& stream : packed.streams) {
        starts.push_back(image.size());
        image.insert(image.end(), stream.begin(), stream.end());
    }
    // A single frame has no tables. Two streams of 300 and 200 bytes would give 500 bytes of data,
    // then the words 0, 300 for the starts and 300, 200 for the sizes, 508 bytes in all. The
    // starts are plain offsets, which matches code assembled at address 0.
    if (packed.streams.size() > 1) {
        for (std::size_t start : starts) appendWord(image, start);
        for (const Bytes& stream : packed.streams) appendWord(image, stream.size());
    }
    return image;
}

// Demands silence as well as status 0, so a mere warning from an assembler or compiler fails the
// test too.
void expectClean(const ToolRun& run, const std::string& what) {
    EXPECT_EQ(run.status, 0) << what << ":\n" << run.output;
    EXPECT_EQ(run.output, "") << what;
}

// Runs each test for the number of frames given as the parameter. The fixture prepares the input
// file and the streams expected from it; the tests then export to different formats and compare
// with the same packed_.
class CliExportPacked : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        input_ = testFrames(DataKind::Chunk, GetParam());
        writeBytes(folder_ / "in.chk", input_);
        packed_ = packedFrames(input_, DataLayout::Packed);
        // Checks the expected streams with an independent decoder before anything relies on them.
        // A fatal failure here keeps the test body from running.
        for (std::size_t f = 0; f < packed_.frames.size(); ++f)
            ASSERT_EQ(referenceUnpack(packed_.streams[f]), packed_.frames[f]) << f;
    }
    void exportTo(const std::string& output) {
        const CliRun run = runCli({"export", "--pack=zx0", folder_ / "in.chk", folder_ / output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_EQ(run.err, "");
    }
    // The tools get relative file names, so every command line has to start by entering the
    // scratch folder.
    std::string cd() const { return "cd '" + folder_.path().string() + "' && "; }

    ScratchFolder folder_;
    Bytes input_;
    Packed packed_;
};

TEST_P(CliExportPacked, AssemblersMakeTheStreamsAndTheirTables) {
    exportTo("pic.asm");
    const std::string source = [&] {
        std::ifstream in(folder_ / "pic.asm");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // One frame gets its size as an equ constant, several get a table of sizes. Each form must be
    // present in its own case and absent in the other.
    const bool one = GetParam() == 1;
    EXPECT_EQ(source.find("pic_PACKED_SIZE: equ ") != std::string::npos, one) << source;
    EXPECT_EQ(source.find("pic_sizes:") != std::string::npos, !one) << source;
    if (one) {
        // The equ is the stream's length: an assembled check says so.
        std::ofstream(folder_ / "main.asm") << "    include \"pic.asm\"\n    db pic_PACKED_SIZE\n";
        // main.asm adds one byte after the included picture, so the image grows by the low byte of
        // the constant: a stream of 300 bytes would add 0x2C.
        expectClean(runTool(cd() + "pasmo main.asm main.bin"), "pasmo, the equ");
        Bytes expected = assembledImage(packed_);
        expected.push_back(static_cast<std::uint8_t>(packed_.streams[0].size() & 0xFF));
        EXPECT_EQ(readBytes(folder_ / "main.bin"), expected);
    }
    expectClean(runTool(cd() + "pasmo pic.asm pasmo.bin"), "pasmo");
    EXPECT_EQ(readBytes(folder_ / "pasmo.bin"), assembledImage(packed_));
    expectClean(runTool(cd() + "z80asm -o z80asm.bin pic.asm"), "z80asm");
    EXPECT_EQ(readBytes(folder_ / "z80asm.bin"), assembledImage(packed_));
}

TEST_P(CliExportPacked, GccReadsTheStreamsSizesAndOffsetsBack) {
    exportTo("pic.h");
    // The generated program checks the header from the inside. It returns 2 when an offset is not
    // the sum of the sizes before it and 3 when the totals or the frame size disagree, and
    // expectClean turns either into a failure.
    std::ofstream(folder_ / "main.c")
        << "#include <stdio.h>\n#include \"pic.h\"\n"
           "int main(void) {\n"
           "    unsigned total = 0;\n"
           "    for (int f = 0; f < pic_FRAMES; ++f) {\n"
           "        if (pic_OFFSETS[f] != total) return 2;\n"
           "        fwrite(pic + pic_OFFSETS[f], 1, pic_SIZES[f], stdout);\n"
           "        total += pic_SIZES[f];\n"
           "    }\n"
           "    return total == sizeof pic && pic_PACKED_BYTES == sizeof pic && pic_FRAME_SIZE == 1536 ? 0 : 3;\n"
           "}\n";
    expectClean(runTool(cd() + "gcc -std=c99 -Wall -Wextra -pedantic -Werror main.c -o main"), "gcc");
    // The streams go to a file, so the output seen by expectClean stays empty when the program
    // succeeds.
    expectClean(runTool(cd() + "./main > streams.bin"), "the program");
    Bytes all;
    for (const Bytes& stream : packed_.streams) all.insert(all.end(), stream.begin(), stream.end());
    EXPECT_EQ(readBytes(folder_ / "streams.bin"), all);
    exportTo("pic.c");
    expectClean(runTool(cd() + "gcc -std=c99 -Wall -Wextra -pedantic -Werror -c pic.c -o pic.o"), "gcc, the .c");
    expectClean(runTool(cd() + "sdcc -mz80 -c pic.c"), "sdcc");
}

TEST_P(CliExportPacked, BinaryHoldsTheStreamsAndZx0OneStreamOfAllFrames) {
    exportTo("pic.bin");
    Bytes all;
    for (const Bytes& stream : packed_.streams) all.insert(all.end(), stream.begin(), stream.end());
    EXPECT_EQ(readBytes(folder_ / "pic.bin"), all);
    // The extension alone asks for packing here, in either case of letters, without a --pack
    // option. Unlike pic.bin, the file is one stream over all frames, so it must unpack to the
    // whole laid-out data at once.
    for (const char* output : {"all.zx0", "ALL2.ZX0"}) {
        const CliRun run = runCli({"export", folder_ / "in.chk", folder_ / output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Bytes stream = readBytes(folder_ / output);
        EXPECT_EQ(referenceUnpack(stream), framesInLayout(DataLayout::Packed, input_)) << output;
        EXPECT_LT(stream.size(), input_.size());
    }
}

// One frame covers the form without tables, three the form with them.
INSTANTIATE_TEST_SUITE_P(Frames, CliExportPacked, ::testing::Values(1u, 3u));

TEST(CliExportPackedLimits, PackingLiftsTheFitButOneStreamMustUnpackIntoTheZ80) {
    ScratchFolder folder;
    // 43 frames of 1536 bytes are 66048 bytes, just over 65536; 42 would be 64512 and fit. Packed
    // frame by frame they are accepted, while the raw export and the single stream are both
    // refused.
    writeBytes(folder / "many.chk", testFrames(DataKind::Chunk, 43));
    const CliRun packed = runCli({"export", "--pack=zx0", folder / "many.chk", folder / "many.asm"});
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    const CliRun raw = runCli({"export", folder / "many.chk", folder / "raw.asm"});
    EXPECT_EQ(raw.exitCode, 1);
    EXPECT_NE(raw.err.find("pack them (--pack=zx0)"), std::string::npos) << raw.err;
    const CliRun stream = runCli({"export", folder / "many.chk", folder / "many.zx0"});
    EXPECT_EQ(stream.exitCode, 1);
    EXPECT_EQ(stream.err, "blokaro-cli: " + (folder / "many.chk") +
                              ": 43 frames in layout 'packed' take 66048 bytes, more than the Z80's 65536 to unpack "
                              "them into; export fewer frames\n");
    // Only the accepted export has left a file: neither raw.asm nor many.zx0 may exist after its
    // refusal.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"many.asm", "many.chk"}));
}

// Each frame an LZ4 block and its end mark, as the LZ4 packer makes it, with
// the same tables as ZX0 streams: assembled by pasmo, the blocks read back
// to the frames, the first comment naming the packing.
TEST(CliExportLz4, EachFrameIsAnLz4BlockWithTheStreamsTables) {
    ScratchFolder folder;
    const Bytes input = testFrames(DataKind::Chunk, 3);
    writeBytes(folder / "in.chk", input);
    // Passing the LZ4 packer in place of the default reuses the same slicing, and assembledImage
    // then expects the same table layout.
    const Packed packed = packedFrames(input, DataLayout::Packed, lz4::tryPack);
    for (std::size_t f = 0; f < packed.frames.size(); ++f)
        ASSERT_EQ(lz4::tryUnpack(packed.streams[f]).value(), packed.frames[f]) << f;
    for (const char* output : {"pic.bin", "pic.asm"}) {
        const CliRun run = runCli({"export", "--pack=lz4", folder / "in.chk", folder / output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    Bytes all;
    for (const Bytes& stream : packed.streams) all.insert(all.end(), stream.begin(), stream.end());
    EXPECT_EQ(readBytes(folder / "pic.bin"), all);
    expectClean(runTool("cd '" + folder.path().string() + "' && pasmo pic.asm pasmo.bin"), "pasmo");
    EXPECT_EQ(readBytes(folder / "pasmo.bin"), assembledImage(packed));
    std::ifstream in(folder / "pic.asm");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "; Data from \"in.chk\", layout packed, 3 frames of 1536 bytes, each packed with LZ4");
}

// Usage errors exit with 2, unlike refusals about a file's content, which exit with 1. The input
// is valid, so only the options can be at fault.
TEST(CliExportPackedLimits, ContradictoryOrUnknownPackingIsAUsageError) {
    ScratchFolder folder;
    writeBytes(folder / "in.chk", testFrames(DataKind::Chunk, 1));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--pack=none", folder / "in.chk", folder / "out.zx0"}, "--pack=none contradicts it"},
        {{"--pack=lz4", folder / "in.chk", folder / "out.zx0"}, "--pack=lz4 contradicts it"},
        {{"--pack=lz5", folder / "in.chk", folder / "out.asm"}, "--pack"},
    };
    for (const auto& [words, message] : cases) {
        std::vector<std::string> arguments{"export"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    // The command must stop before it creates any output.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.chk"}));
}

}  // namespace
}  // namespace blokaro::test
