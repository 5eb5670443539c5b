// The written files through the tools a Spectrum program is built with:
// pasmo and z80asm must assemble the source to exactly the frames and the
// table, gcc and SDCC must compile the C to exactly the frames. A missing
// tool fails the test (scripts/install-deps installs them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedata/data_names.h"
#include "codedata/data_writers.h"
#include "codedata/pattern_tables.h"
#include "scratch_folder.h"
#include "test_frames.h"
#include "tool_runs.h"

namespace blokaro::test {
namespace {

const char* const Tools[] = {"pasmo", "z80asm", "gcc", "sdcc"};

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The frames, then for several frames their addresses from origin, little-endian.
Bytes assembled(const Bytes& data, std::size_t frames, std::size_t frameSize, unsigned origin = 0) {
    Bytes bytes = data;
    // A single frame gets no table. Three frames of 1536 bytes from 0x8000 start at 0x8000, 0x8600
    // and 0x8C00, which adds the bytes 00 80 00 86 00 8C.
    if (frames > 1)
        for (std::size_t f = 0; f < frames; ++f) {
            const std::size_t address = origin + f * frameSize;
            bytes.push_back(static_cast<std::uint8_t>(address & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(address >> 8));
        }
    return bytes;
}

void expectToolsInstalled() {
    // A failed assertion leaves this function at the first missing tool. When SetUp is the caller,
    // GoogleTest then does not run the test body.
    for (const char* tool : Tools)
        ASSERT_TRUE(test::toolInstalled(tool)) << tool << " is not installed; scripts/install-deps installs it";
}

void expectClean(const ToolRun& run, const std::string& what) {
    EXPECT_EQ(run.status, 0) << what << ":\n" << run.output;
    // runTool mixes standard error into the output, so a mere warning fails the test even when the
    // status is 0.
    EXPECT_EQ(run.output, "") << what;
}

// Both assemblers, on source written as name.asm in its own folder.
void expectAssembledTo(const std::string& source, const std::string& fileName, const Bytes& expected,
                       const std::string& mainSource = "") {
    ScratchFolder folder;
    writeText(folder / fileName, source);
    std::string input = fileName;
    // With a main source, that file is assembled in place of the generated one and pulls it in by
    // name, so fileName must be the name its include line uses.
    if (!mainSource.empty()) {
        writeText(folder / "main.asm", mainSource);
        input = "main.asm";
    }
    // Each runTool call starts a shell of its own, so the change of folder has to be part of every
    // command line. It lets the includes and outputs use bare names.
    const std::string cd = "cd " + quoted(folder.path().string()) + " && ";
    expectClean(runTool(cd + "pasmo " + input + " pasmo.bin"), "pasmo");
    EXPECT_EQ(readBytes(folder / "pasmo.bin"), expected) << "pasmo";
    expectClean(runTool(cd + "z80asm -o z80asm.bin " + input), "z80asm");
    EXPECT_EQ(readBytes(folder / "z80asm.bin"), expected) << "z80asm";
}

std::string gccCommand(const std::string& arguments) {
    return "gcc -std=c99 -Wall -Wextra -pedantic -Werror " + arguments;
}

// The header included by a program, and the source compiled on its own and
// linked with a program that declares the array: both print it back.
void expectGccReadsBack(const CodeData& code, const Bytes& data) {
    const std::size_t frameSize = layoutFrameSize(code.layout);
    const std::string& name = code.name;
    // One frame is a flat array such as [1536], several are an array of frames such as [3][1536].
    // The extern declaration in with_source.c needs the same shape as the definition.
    const std::string shape = code.frameCount == 1
                                  ? "[" + std::to_string(frameSize) + "]"
                                  : "[" + std::to_string(code.frameCount) + "][" + std::to_string(frameSize) + "]";
    // sizeof gives the whole array in either shape, so the same program serves both. The result of
    // fclose becomes the exit status, so bytes lost on writing fail the run.
    const std::string printBack =
        "int main(int argc, char** argv) {\n"
        "    FILE* out = argc > 1 ? fopen(argv[1], \"wb\") : NULL;\n"
        "    if (out == NULL) return 1;\n"
        "    fwrite(" +
        name + ", 1, sizeof " + name + ", out);\n    return fclose(out) != 0;\n}\n";
    ScratchFolder folder;
    writeText(folder / (name + ".h"), cSource(code, true));
    writeText(folder / (name + ".c"), cSource(code, false));
    // The macros and the array's shape are checked where the program is compiled.
    writeText(folder / "with_header.c",
              "#include <stdio.h>\n#include \"" + name + ".h\"\n#include \"" + name +
                  ".h\"\n"  // the guard makes a second include harmless
                  "typedef char frames_match[" +
                  name + "_FRAMES == " + std::to_string(code.frameCount) + " && " + name +
                  "_FRAME_SIZE == " + std::to_string(frameSize) + " && sizeof " + name +
                  "[0] == " + std::to_string(code.frameCount == 1 ? 1 : frameSize) + " ? 1 : -1];\n" + printBack);
    // This program sees only its own declaration of the array, so linking it shows that the .c
    // file gives the name external linkage.
    writeText(folder / "with_source.c",
              "#include <stdio.h>\nextern const unsigned char " + name + shape + ";\n" + printBack);
    const std::string cd = "cd " + quoted(folder.path().string()) + " && ";
    // The typedef in with_header.c gets the size -1, which no compiler accepts, if a macro or the
    // shape is wrong. For one frame an element is a single byte, so sizeof of the first element
    // must be 1; for several it is the frame size.
    expectClean(runTool(cd + gccCommand("-Wno-unused-local-typedefs with_header.c -o with_header")), "gcc, .h");
    expectClean(runTool(cd + "./with_header header.bin"), "reading the .h back");
    EXPECT_EQ(readBytes(folder / "header.bin"), data) << ".h";
    // The generated .c is compiled with no help from another file, so it must be complete by
    // itself.
    expectClean(runTool(cd + gccCommand("-c " + name + ".c -o data.o")), "gcc, .c");
    expectClean(runTool(cd + gccCommand("with_source.c data.o -o with_source")), "gcc, linking the .c");
    expectClean(runTool(cd + "./with_source source.bin"), "reading the .c back");
    EXPECT_EQ(readBytes(folder / "source.bin"), data) << ".c";
}

// SDCC for the Z80 compiles the unit and links it alone at address 0: the
// image holds exactly the array. Each unit has a folder of its own, as SDCC
// writes its assembler output beside the object.
void expectSdccPlaces(const std::string& fileName, const std::string& unit, const std::string& included,
                      const Bytes& data) {
    ScratchFolder folder;
    writeText(folder / "unit.c", unit);
    // An empty included text means that the unit is itself the generated source; fileName then
    // serves only the messages.
    if (!included.empty()) writeText(folder / fileName, included);
    const std::string cd = "cd " + quoted(folder.path().string()) + " && ";
    expectClean(runTool(cd + "sdcc -mz80 -c unit.c"), "sdcc -mz80 -c, " + fileName);
    // Without the standard startup code nothing is placed before the array, and code location 0
    // puts its first byte at address 0, where bytesOfIntelHex begins to count. The data area is
    // set far away at 0xF000, clear of the image.
    expectClean(runTool(cd + "sdcc -mz80 --no-std-crt0 --code-loc 0 --data-loc 0xF000 unit.rel -o unit.ihx"),
                "sdcc linking " + fileName);
    std::ifstream hex(folder / "unit.ihx");
    const std::string image = test::bytesOfIntelHex(std::string(std::istreambuf_iterator<char>(hex), {}));
    EXPECT_EQ(Bytes(image.begin(), image.end()), data) << fileName;
}

void expectSdccCompiles(const CodeData& code, const Bytes& data) {
    // A header is not a unit by itself, so a one-line unit includes it. The .c source below is
    // compiled directly as unit.c.
    expectSdccPlaces(code.name + ".h", "#include \"" + code.name + ".h\"\n", cSource(code, true), data);
    expectSdccPlaces(code.name + ".c", cSource(code, false), "", data);
}

struct ToolCase {
    DataLayout layout;
    std::size_t frames;
};

// Lets GoogleTest name the case by layout and frame count, as in "x3" after the layout name, and
// not by its raw bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << layoutName(c.layout) << " x" << c.frames; }

class Toolchain : public ::testing::TestWithParam<ToolCase> {
protected:
    void SetUp() override {
        expectToolsInstalled();
        // The input frames are made for the layout's own kind and then converted, so data_ holds
        // the frame count times layoutFrameSize bytes. It has to be filled before code_ is built
        // from it.
        data_ = framesInLayout(GetParam().layout, test::testFrames(layoutKind(GetParam().layout), GetParam().frames));
        code_ = CodeData{"pic", "in.chk", GetParam().layout, GetParam().frames, data_};
    }

    Bytes data_;
    CodeData code_;
};

TEST_P(Toolchain, AssemblersMakeTheFramesThenTheTable) {
    expectAssembledTo(assemblerSource(code_), "pic.asm",
                      assembled(data_, code_.frameCount, layoutFrameSize(code_.layout)));
}

TEST_P(Toolchain, GccReadsTheBytesBack) { expectGccReadsBack(code_, data_); }

TEST_P(Toolchain, SdccPlacesTheBytes) { expectSdccCompiles(code_, data_); }

std::vector<ToolCase> toolCases() {
    std::vector<ToolCase> cases;
    // One frame covers the source without an address table, three the source with one.
    for (const DataLayout layout : AllDataLayouts)
        for (const std::size_t frames : {1u, 3u}) cases.push_back({layout, frames});
    cases.push_back({DataLayout::Attributes, 10});  // a table longer than one dw line
    return cases;
}

INSTANTIATE_TEST_SUITE_P(All, Toolchain, ::testing::ValuesIn(toolCases()));

TEST(ToolchainUse, IncludedAfterAnOriginTheTablePointsAtTheFrames) {
    expectToolsInstalled();
    const Bytes data = framesInLayout(DataLayout::Packed, test::testFrames(DataKind::Chunk, 3));
    const CodeData code{"anim", "anim.chk", DataLayout::Packed, 3, data};
    // The table must hold addresses from 0x8000 on, yet the binary still begins with the first
    // frame: neither assembler is expected to fill the space below the origin.
    expectAssembledTo(assemblerSource(code), "anim.asm", assembled(data, 3, 1536, 0x8000),
                      "    org $8000\n    include \"anim.asm\"\n");
}

TEST(ToolchainUse, AnyFileNameInTheCommentLeavesTheSourceIntact) {
    expectToolsInstalled();
    const Bytes data = framesInLayout(DataLayout::Attributes, test::testFrames(DataKind::Screen, 2));
    static constexpr char OddName[] = "x\n  db 1\r*/ oops /* ?\?/\n\\\n\"\xFF\xC3\xA9\0.scr";
    // The length is given because the name has a zero byte inside, at which a plain C string would
    // stop. The 1 taken off is the literal's own terminator.
    const std::string name(OddName, sizeof OddName - 1);
    const CodeData code{"odd", name, DataLayout::Attributes, 2, data};
    expectAssembledTo(assemblerSource(code), "odd.asm", assembled(data, 2, 768));
    expectGccReadsBack(code, data);
    expectSdccCompiles(code, data);
}

TEST(ToolchainUse, AGeneratedNameThatWasAWordTheToolsReserve) {
    expectToolsInstalled();
    const Bytes data = framesInLayout(DataLayout::Attributes, test::testFrames(DataKind::Screen, 1));
    // The names go through dataNameForOutput as they would for a real output, so "ld.asm" is tried
    // as ld_ and "__at.h" as at. What is tested is that the tools accept the names after the
    // change.
    for (const char* output : {"ld.asm", "HL.h", "int.c", "main.c", "__at.h", "__LINE__.h", "_Pragma.c", "_stdio.h"}) {
        const CodeData code{dataNameForOutput(output), "in.scr", DataLayout::Attributes, 1, data};
        SCOPED_TRACE(code.name);
        // With one frame there is no address table, so the expected bytes are the data alone.
        expectAssembledTo(assemblerSource(code), code.name + ".asm", data);
        expectGccReadsBack(code, data);
        expectSdccCompiles(code, data);
    }
}

TEST(ToolchainUse, PatternTablesAssembleAndCompileToTheirBytes) {
    expectToolsInstalled();
    const auto tables = patternTables();
    const Bytes bytes(tables.begin(), tables.end());
    // The sizes as equ, used after the tables: both assemblers must know them.
    Bytes withSizes = bytes;
    // The two nibble tables have 64 bytes each, and the pairs 256 x 4 = 1024 = 0x0400, which dw
    // stores low byte first as 00 04.
    withSizes.insert(withSizes.end(), {64, 64, 0x00, 0x04});
    expectAssembledTo(patternAssemblerSource("dots"), "dots.asm", withSizes,
                      "    include \"dots.asm\"\n    db dots_left_SIZE,dots_right_SIZE\n    dw dots_pairs_SIZE\n");

    ScratchFolder folder;
    writeText(folder / "dots.h", patternCSource("dots", true));
    // Including the header twice tests its guard. The tables are written as left, right and pairs,
    // the order patternTables() has them in, so the file can be compared with it as a whole.
    writeText(folder / "main.c",
              "#include <stdio.h>\n#include \"dots.h\"\n#include \"dots.h\"\n"
              "typedef char sizes_match[sizeof dots_left == dots_left_SIZE && sizeof dots_right == 64 &&\n"
              "    sizeof dots_pairs == dots_pairs_SIZE && sizeof dots_pairs[1] == 4 ? 1 : -1];\n"
              "int main(void) {\n"
              "    FILE* out = fopen(\"tables.bin\", \"wb\");\n"
              "    if (out == NULL) return 1;\n"
              "    fwrite(dots_left, 1, sizeof dots_left, out);\n"
              "    fwrite(dots_right, 1, sizeof dots_right, out);\n"
              "    fwrite(dots_pairs, 1, sizeof dots_pairs, out);\n"
              "    return fclose(out) != 0;\n}\n");
    const std::string cd = "cd " + quoted(folder.path().string()) + " && ";
    expectClean(runTool(cd + gccCommand("-Wno-unused-local-typedefs main.c -o main")), "gcc, pattern tables");
    expectClean(runTool(cd + "./main"), "reading the tables back");
    EXPECT_EQ(readBytes(folder / "tables.bin"), bytes);
    expectSdccPlaces("dots.c", patternCSource("dots", false), "", bytes);
}

}  // namespace
}  // namespace blokaro::test
