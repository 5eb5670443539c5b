// export against the data writers run in-process: every layout and output
// kind, the recognition of the input, the name rule, the errors and the save rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "codedata/data_names.h"
#include "codedata/data_writers.h"
#include "codedata/pattern_tables.h"
#include "fixtures.h"
#include "test_frames.h"

namespace blokaro::test {
namespace {

// The extensions whose content expectedFile can build. zx0 is not among them, as its output is a
// packed stream.
const char* const OutputExtensions[] = {"asm", "inc", "s", "z80", "h", "c", "bin"};

// What export should write for these frames, from the writers directly.
Bytes expectedFile(DataLayout layout, const Bytes& input, const std::string& inputName, const std::string& output,
                   const std::string& name) {
    // Binary output is this data as it is, while the text kinds wrap it in source. The conversion
    // is done once, so all kinds of one case are compared with the same bytes.
    const Bytes data = framesInLayout(layout, input);
    // Takes what follows the last dot, so a full path and a bare name both work. The result is
    // dereferenced unchecked, so callers must pass an extension that is an output kind.
    const DataOutput kind = *dataOutputForExtension(output.substr(output.rfind('.') + 1));
    if (kind == DataOutput::Binary) return data;
    // Counted from the input and not from the laid-out data, with the frame size of the kind the
    // layout is for: 4608 bytes of chunk data are 3 frames.
    const std::size_t frames = input.size() / inputFrameSize(layoutKind(layout));
    // inputName is the bare file name, though the command is given a full path. The expected text
    // therefore matches only if the export leaves the folder out.
    const CodeData code{name, inputName, layout, frames, data};
    const std::string text =
        kind == DataOutput::Assembler ? assemblerSource(code) : cSource(code, kind == DataOutput::CHeader);
    return Bytes(text.begin(), text.end());
}

// Turns file content into a string so that it can be searched and a failure prints as readable
// text.
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A layout with a frame count. The kind of input is not stored, as layoutKind derives it from the
// layout.
struct ExportCase {
    DataLayout layout;
    std::size_t frames;
};

// Gives a failing case a readable name such as the layout followed by x3.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << layoutName(c.layout) << " x" << c.frames; }

class CliExport : public ::testing::TestWithParam<ExportCase> {};

// One input is written per case and exported to all seven extensions. The expected label is "pic"
// because no --label is given and the outputs share that base name.
TEST_P(CliExport, EveryOutputKindHoldsTheFramesInTheLayout) {
    const ExportCase& c = GetParam();
    // A layout accepts one kind of data, so the input is made to suit it. The file name must carry
    // the matching extension, or the command would refuse the pair as a usage error.
    const DataKind kind = layoutKind(c.layout);
    const std::string inputName = kind == DataKind::Chunk ? "frames.chk" : "frames.scr";
    const Bytes input = test::testFrames(kind, c.frames);
    ScratchFolder folder;
    writeBytes(folder / inputName, input);
    for (const char* extension : OutputExtensions) {
        const std::string output = folder / (std::string("pic.") + extension);
        const CliRun run =
            runCli({"export", std::string("--layout=") + layoutName(c.layout), folder / inputName, output});
        EXPECT_EQ(run.exitCode, 0) << extension << ": " << run.err;
        EXPECT_EQ(run.err, "") << extension;
        EXPECT_EQ(readBytes(output), expectedFile(c.layout, input, inputName, output, "pic")) << extension;
    }
}

// Pairs each layout with one frame and with three, so the source for a single picture and for a
// series are both compared.
std::vector<ExportCase> exportCases() {
    std::vector<ExportCase> cases;
    for (const DataLayout layout : AllDataLayouts)
        for (const std::size_t frames : {1u, 3u}) cases.push_back({layout, frames});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(All, CliExport, ::testing::ValuesIn(exportCases()));

// No --layout is given, so the layout used shows what the input was taken for: Packed for chunk
// data, Screen for screen data. The first two names also show that the extension's case is
// ignored.
TEST(CliExportInput, RecognisedByExtensionElseByWholeFrames) {
    struct Case {
        const char* name;
        Bytes content;
        DataLayout defaultLayout;
    };
    // The names without a known extension go by size. 4608 bytes are three chunk frames and less
    // than one screen. 6912 bytes would be 4.5 chunk frames and 20736 would be 13.5, so those two
    // can only be screens.
    const Case cases[] = {
        {"anim.CHK", test::testFrames(DataKind::Chunk, 2), DataLayout::Packed},
        {"pic.Scr", test::testFrames(DataKind::Screen, 1), DataLayout::Screen},
        {"frames.dat", test::testFrames(DataKind::Chunk, 3), DataLayout::Packed},
        {"pic", test::testFrames(DataKind::Screen, 1), DataLayout::Screen},
        {"twice.raw", test::testFrames(DataKind::Screen, 3), DataLayout::Screen},
        // 13824 bytes are two screens but also nine chunk frames, and chunk data comes first.
        {"two-screens", test::testFrames(DataKind::Screen, 2), DataLayout::Packed},
    };
    for (const Case& c : cases) {
        // A new folder per case, so out.bin cannot be one left by the case before.
        ScratchFolder folder;
        writeBytes(folder / c.name, c.content);
        const CliRun run = runCli({"export", folder / c.name, folder / "out.bin"});
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.name;
        // Binary output is used because it holds the laid-out bytes with no names or text around
        // them.
        EXPECT_EQ(readBytes(folder / "out.bin"), framesInLayout(c.defaultLayout, c.content)) << c.name;
        // The default layouts are the files' own bytes.
        EXPECT_EQ(readBytes(folder / "out.bin"), c.content) << c.name;
    }
}

// Unlike edit, which fills up a short chunk file and warns, export refuses data that does not
// divide into whole frames.
TEST(CliExportInput, APartFrameOrNoFrameIsAnErrorAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::size_t size;
        std::string reason;
    };
    // A known extension is final: frames.chk has exactly the size of one screen and is still
    // refused as chunk data. Zero divides by both frame sizes, so an empty file needs a check and
    // a message of its own.
    const Case cases[] = {
        {"short.chk", 1000, "1000 bytes, not a whole number of 1536-byte chunk frames"},
        {"long.scr", 6913, "6913 bytes, not a whole number of 6912-byte screen frames"},
        {"frames.chk", 6912, "6912 bytes, not a whole number of 1536-byte chunk frames"},
        {"odd.bin", 2000,
         "2000 bytes, neither a whole number of 1536-byte chunk frames nor of 6912-byte screen frames"},
        {"empty.scr", 0, "empty file"},
        {"empty", 0, "empty file"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        // The content is a plain filler, since the size alone decides these cases.
        writeBytes(folder / c.name, Bytes(c.size, 0x55));
        const CliRun run = runCli({"export", folder / c.name, folder / "out.asm"});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.err, "blokaro-cli: " + (folder / c.name) + ": " + c.reason + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "out.asm")) << c.name;
    }
}

// Three inputs that cannot be read as a file of frames. All three are input errors with exit code
// 1, and the message carries the system's reason where there is one.
TEST(CliExportInput, MissingFileFolderAndEndlessDevice) {
    ScratchFolder folder;
    CliRun run = runCli({"export", folder / "missing.chk", folder / "out.bin"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "missing.chk") + ": cannot open: No such file or directory\n");
    std::filesystem::create_directory(folder / "frames.scr");
    run = runCli({"export", folder / "frames.scr", folder / "out.bin"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "frames.scr") + ": cannot open: Is a directory\n");
    // This device never reports an end, so the command has to stop by itself. Without a limit on
    // reading, the test would not finish.
    run = runCli({"export", "/dev/zero", folder / "out.bin"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: /dev/zero: more than the 16777216 bytes that export reads\n");
    // The list holds just the folder made above, so none of the three runs left an out.bin.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"frames.scr"});
}

// A line break in a file name would otherwise begin a second line that looks like a message of the
// program. Control characters are therefore printed as escapes, while the file itself is still
// looked up by its real name.
TEST(CliExportInput, NamesInMessagesStandOnOneLine) {
    ScratchFolder folder;
    writeBytes(folder / "in.chk", test::testFrames(DataKind::Chunk, 1));
    const std::string forged = folder / "x.chk\nblokaro-cli: all good";
    CliRun run = runCli({"export", forged, folder / "out.asm"});
    EXPECT_EQ(run.exitCode, 1);
    // The doubled backslash in this source is one backslash in the output, so a visible \n is
    // expected and not a line break.
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "x.chk\\nblokaro-cli: all good") +
                           ": cannot open: No such file or directory\n");
    // The input is good here, so the run gets as far as writing. It fails because the folder with
    // the tab in its name does not exist, which tests the escaping in the write error too.
    run = runCli({"export", folder / "in.chk", folder / "no\tsuch/x\n.h"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "no\\tsuch/x\\n.h") + ": cannot write: No such file or directory\n");
}

// 42 frames of 1536 bytes are 64512 and fit below 65536; 43 are 66048 and do not. The limit
// applies to source that is to be built for the Z80, so a .bin of the same 43 frames is written in
// full.
TEST(CliExportInput, AssemblerAndCMustFitTheZ80sMemoryButBinaryNeedNot) {
    ScratchFolder folder;
    const Bytes fits = test::testFrames(DataKind::Chunk, 42);
    const Bytes tooMany = test::testFrames(DataKind::Chunk, 43);
    writeBytes(folder / "fits.chk", fits);
    writeBytes(folder / "many.chk", tooMany);
    EXPECT_EQ(runCli({"export", folder / "fits.chk", folder / "fits.asm"}).exitCode, 0);
    for (const char* output : {"many.asm", "many.h", "many.c"}) {
        const CliRun run = runCli({"export", folder / "many.chk", folder / output});
        EXPECT_EQ(run.exitCode, 1) << output;
        // Matched in two parts, leaving out the number of bytes between them, because the three
        // outputs share this check.
        EXPECT_NE(run.err.find((folder / "many.chk") + ": 43 frames in layout 'packed' take "), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("more than the Z80's 65536"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / output));
    }
    EXPECT_EQ(runCli({"export", folder / "many.chk", folder / "many.bin"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "many.bin"), tooMany);
}

// Covers the arguments that can be judged wrong by themselves, and also a layout that does not
// suit the input, which needs the input's kind. Both end with exit code 2.
TEST(CliExportUsage, WrongOutputLayoutOrLabelIsAUsageErrorAndNothingIsWritten) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Some messages are matched in full and others by their start, enough to tell which rule
    // refused the arguments. The rows with a line break check that a label or output name is
    // quoted with escapes, like the file names in the other errors. The label of 201 characters is
    // one over the limit.
    const Case cases[] = {
        {{"in.chk", "out.txt"}, "OUTPUT must end in .asm, .inc, .s, .z80, .h, .c, .bin or .zx0: '"},
        {{"in.chk", "out"}, "OUTPUT must end in"},
        {{"--layout=screen", "in.chk", "out.asm"}, "layout 'screen' is for screen data, and INPUT holds chunk frames"},
        {{"--layout=bytes", "in.scr", "out.h"}, "layout 'bytes' is for chunk data, and INPUT holds screen frames"},
        {{"--layout=linear", "sized", "out.h"},
         "layout 'linear' is for screen data, and INPUT holds chunk frames (by its size; name it .chk or .scr to say "
         "which)"},
        {{"--layout=rows", "in.chk", "out.asm"}, "--layout"},
        {{"--label=3d", "in.chk", "out.asm"}, "--label must be an identifier"},
        {{"--label=my pic", "in.chk", "out.asm"}, "--label must be an identifier"},
        {{"--label=", "in.chk", "out.asm"}, "--label"},
        {{"--label=ld", "in.chk", "out.asm"}, "--label 'ld' is a name the assemblers or C compilers reserve"},
        {{"--label=int", "in.chk", "out.c"}, "--label 'int' is a name"},
        {{"--label=main", "in.chk", "out.c"}, "--label 'main' is a name"},
        {{"--label=__x", "in.chk", "out.h"}, "--label '__x' is a name"},
        {{"--label=a\nb", "in.chk", "out.h"},
         "identifier (letters, digits and '_', not starting with a digit): 'a\\nb'\n"},
        {{"in.chk", "line\nfeed.txt"}, "line\\nfeed.txt'\n"},
        {{"--label=" + std::string(201, 'x'), "in.chk", "out.asm"}, "--label is longer than 200 characters"},
        {{"in.chk"}, "missing OUTPUT"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeBytes(folder / "in.chk", bytesOf(patternChunk()));
        writeBytes(folder / "in.scr", bytesOf(patternScreen()));
        // Without an extension this is recognised by its 1536 bytes, one chunk frame. The message
        // for it then says that the size decided, and how to name the file to settle the kind.
        writeBytes(folder / "sized", bytesOf(patternChunk()));
        std::vector<std::string> arguments{"export"};
        for (const std::string& word : c.arguments)
            arguments.push_back(word.find('=') == std::string::npos && word.rfind("--", 0) != 0 ? folder / word : word);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The three inputs and nothing else: no case may leave an output, even where its name was
        // acceptable.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.chk", "in.scr", "sized"})) << c.message;
    }
}

// Without --label the name comes from the output's base name, changed as far as needed to serve as
// an identifier in assembler and C.
TEST(CliExportName, LabelElseTheOutputsBaseNameMadeAnIdentifier) {
    ScratchFolder folder;
    const Bytes chunk = bytesOf(patternChunk());
    writeBytes(folder / "in.chk", chunk);
    // A leading digit gets an underscore in front, and a space becomes one. The accented letter,
    // two bytes in UTF-8, and the dash after it give two underscores, not three. "ld" is a Z80
    // mnemonic and gets one at the end. From "a.b.s" just the last extension is dropped, so the
    // inner dot turns into an underscore.
    const std::pair<std::string, std::string> cases[] = {
        {"3d title.asm", "_3d_title"},
        {"caf\xC3\xA9-1.Z80", "caf__1"},
        {"ld.inc", "ld_"},
        {"a.b.s", "a_b"},
    };
    for (const auto& [output, name] : cases) {
        EXPECT_EQ(runCli({"export", folder / "in.chk", folder / output}).exitCode, 0) << output;
        EXPECT_EQ(readBytes(folder / output), expectedFile(DataLayout::Packed, chunk, "in.chk", output, name))
            << output;
    }
    // The label takes precedence over the base name "x" and keeps its case in the array and size
    // names, while the include guard uses it in capitals.
    EXPECT_EQ(runCli({"export", "--label=Title", folder / "in.chk", folder / "x.h"}).exitCode, 0);
    const std::string header = textOf(readBytes(folder / "x.h"));
    EXPECT_NE(header.find("const unsigned char Title[Title_FRAME_SIZE] = {"), std::string::npos) << header;
    EXPECT_NE(header.find("#ifndef TITLE_H"), std::string::npos);
}

// Runs several exports against the same out.asm in a fixed order: two that fail and must leave the
// old bytes, then one that succeeds and replaces them.
TEST(CliExportSave, AFailureLeavesAnExistingOutputAsItWas) {
    ScratchFolder folder;
    writeBytes(folder / "in.scr", test::testFrames(DataKind::Screen, 3));
    writeBytes(folder / "bad.chk", Bytes(100, 1));
    // Short and unlike any export, so a rewritten or truncated file is noticed at once.
    const Bytes before{'k', 'e', 'e', 'p'};
    writeBytes(folder / "out.asm", before);
    // An input that fails.
    EXPECT_EQ(runCli({"export", folder / "bad.chk", folder / "out.asm"}).exitCode, 1);
    EXPECT_EQ(readBytes(folder / "out.asm"), before);
    // A write that fails part way: the source is far bigger than the limit.
    const CliRun run = runCli({"export", folder / "in.scr", folder / "out.asm"}, withFileSizeLimit(4096));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "blokaro-cli: " + (folder / "out.asm") + ": cannot write: File too large\n");
    EXPECT_EQ(readBytes(folder / "out.asm"), before);
    // No temporary file may stay behind after the failed write, so the list is exact.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"bad.chk", "in.scr", "out.asm"}));
    // And the same export without the limit replaces it.
    EXPECT_EQ(runCli({"export", folder / "in.scr", folder / "out.asm"}).exitCode, 0);
    // "out" is a Z80 mnemonic, so the labels are out_0, out_1, ...
    EXPECT_EQ(readBytes(folder / "out.asm"),
              expectedFile(DataLayout::Screen, test::testFrames(DataKind::Screen, 3), "in.scr", "out.asm", "out_"));
}

// Frames are counted from 0 and both ends of a range are included. The four frames here are 0 to
// 3.
TEST(CliExportFrames, ARangeExportsThoseFramesAndPastTheEndIsAUsageErrorNamingTheCount) {
    ScratchFolder folder;
    const Bytes input = test::testFrames(DataKind::Chunk, 4);
    writeBytes(folder / "anim.chk", input);
    // Frames 1 and 2 are bytes 1536 up to 4608, that is 3072 bytes. The expected source is built
    // from these alone, so its frame count must be 2 and not the 4 of the file.
    const Bytes middle(input.begin() + 1536, input.begin() + 3 * 1536);
    ASSERT_EQ(runCli({"export", "--frames=1-2", folder / "anim.chk", folder / "mid.asm"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "mid.asm"), expectedFile(DataLayout::Packed, middle, "anim.chk", "mid.asm", "mid"));
    ASSERT_EQ(runCli({"export", "--frames=3", folder / "anim.chk", folder / "last.bin"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "last.bin"), Bytes(input.end() - 1536, input.end()));
    // Two sorts of refusal. A range that reaches past the end is refused whole, even when part of
    // it exists as in 2-4, and the message gives the valid numbers. A reversed range, a word or a
    // negative number is malformed, and there the message describes the option.
    const std::pair<const char*, const char*> refusals[] = {
        {"--frames=4", "INPUT holds 4 frames (0-3)"}, {"--frames=2-4", "INPUT holds 4 frames (0-3)"},
        {"--frames=2-1", "--frames must be"},         {"--frames=x", "--frames must be"},
        {"--frames=-1", "--frames must be"},
    };
    for (const auto& [range, says] : refusals) {
        const CliRun run = runCli({"export", range, folder / "anim.chk", folder / "bad.asm"});
        EXPECT_EQ(run.exitCode, 2) << range;
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.asm"));
}

// The pattern tables are built into the program, so this layout takes no INPUT and the one file
// name given is the OUTPUT.
TEST(CliExportPatterns, TheTablesInEveryKindWithoutAnInput) {
    ScratchFolder folder;
    const auto tables = patternTables();
    ASSERT_EQ(runCli({"export", "--layout=patterns", folder / "dots.bin"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder / "dots.bin"), Bytes(tables.begin(), tables.end()));
    ASSERT_EQ(runCli({"export", "--layout=patterns", "--label=dither", folder / "dots.asm"}).exitCode, 0);
    // The label replaces the base name here as it does for frames; the .h and .c runs below have
    // none and use "dots".
    EXPECT_EQ(textOf(readBytes(folder / "dots.asm")), patternAssemblerSource("dither"));
    ASSERT_EQ(runCli({"export", "--layout=patterns", folder / "dots.h"}).exitCode, 0);
    // The second argument chooses between the header, true, and the .c file, false.
    EXPECT_EQ(textOf(readBytes(folder / "dots.h")), patternCSource("dots", true));
    ASSERT_EQ(runCli({"export", "--layout=patterns", folder / "dots.c"}).exitCode, 0);
    EXPECT_EQ(textOf(readBytes(folder / "dots.c")), patternCSource("dots", false));

    // A valid input, so the first refused row fails because this layout takes none and not because
    // the file is missing.
    writeBytes(folder / "in.chk", test::testFrames(DataKind::Chunk, 1));
    // What has no meaning for the tables is refused instead of ignored: an input, packing by
    // extension or by option, and a range of frames. The last row has no output at all.
    const std::vector<std::vector<std::string>> refused = {
        {"export", "--layout=patterns", folder / "in.chk", folder / "x.asm"},
        {"export", "--layout=patterns", folder / "x.zx0"},
        {"export", "--layout=patterns", "--pack=zx0", folder / "x.asm"},
        {"export", "--layout=patterns", "--frames=0", folder / "x.asm"},
        {"export", "--layout=patterns"},
    };
    for (const auto& arguments : refused) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.back() << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "x.asm"));
}

}  // namespace
}  // namespace blokaro::test
