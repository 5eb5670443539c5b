// The text the writers produce, line by line, and the 64K limit; the
// toolchain tests check what the tools make of it.
#include <gtest/gtest.h>

#include <sstream>

#include "codedata/data_writers.h"
#include "test_frames.h"

namespace blokaro::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Splits what assemblerSource and cSource return into lines and compares them with literal text.
// Each of those tests builds a Written, which keeps the frame bytes beside the CodeData describing
// them, and assigns the bytes to the CodeData before calling a writer. The line splitting drops
// the line ends, so a final newline adds no empty line to the counts. The description, size limit
// and extension checks need no frame data and call their functions directly.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Written {
    Bytes data;
    CodeData code;
};

// Leaves code.bytes empty; the caller must assign it from data before passing code to a writer.
// The name "pic" and the input "in.chk" are fixed here because the expected texts spell them out.
Written written(DataLayout layout, std::size_t frames) {
    Written w;
    w.data = framesInLayout(layout, test::testFrames(layoutKind(layout), frames));
    w.code = CodeData{"pic", "in.chk", layout, frames, {}};
    return w;
}

TEST(AssemblerSource, OneFrameIsOneLabelAndDbLinesOfSixteen) {
    Written w = written(DataLayout::Attributes, 1);
    w.code.bytes = w.data;
    const auto lines = linesOf(assemblerSource(w.code));
    // Three lines of heading and a label, then 768 / 16 = 48 data lines, 52 in all.
    ASSERT_EQ(lines.size(), 4u + 768 / 16);
    EXPECT_EQ(lines[0], "; Data from \"in.chk\", layout attributes, 1 frame of 768 bytes");
    EXPECT_EQ(lines[1], "pic_FRAMES: equ 1");
    EXPECT_EQ(lines[2], "pic_FRAME_SIZE: equ 768");
    EXPECT_EQ(lines[3], "pic:");
    Bytes listed;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // The prefix has 7 characters, which is why the entries are cut from position 7.
        ASSERT_EQ(lines[i].rfind("    db ", 0), 0u) << lines[i];
        std::istringstream entries(lines[i].substr(7));
        std::size_t count = 0;
        for (std::string entry; std::getline(entries, entry, ','); ++count) {
            // These three asserts come before the conversion because stoul throws on text without
            // digits, and substr(1) throws on an empty entry. An entry is a dollar sign and two
            // upper-case hex digits, such as $0F.
            ASSERT_EQ(entry.size(), 3u) << lines[i];
            ASSERT_EQ(entry[0], '$') << lines[i];
            ASSERT_EQ(entry.find_first_not_of("0123456789ABCDEF", 1), std::string::npos) << lines[i];
            listed.push_back(static_cast<std::uint8_t>(std::stoul(entry.substr(1), nullptr, 16)));
        }
        EXPECT_EQ(count, 16u) << lines[i];
    }
    // Reading the listing back must give the input bytes in their order, so a dropped, doubled or
    // swapped byte shows even when the line count is right.
    EXPECT_EQ(listed, w.data);
}

TEST(AssemblerSource, SeveralFramesGetNumberedLabelsAndATableOfEightAWordLine) {
    Written w = written(DataLayout::Attributes, 10);
    w.code.bytes = w.data;
    const auto lines = linesOf(assemblerSource(w.code));
    std::vector<std::string> labels;
    for (const std::string& line : lines)
        if (!line.empty() && line.back() == ':') labels.push_back(line);
    // The comparison covers order as well as content: the frames' labels count up from 0, and the
    // label of the address table follows the last frame.
    EXPECT_EQ(labels, (std::vector<std::string>{"pic_0:", "pic_1:", "pic_2:", "pic_3:", "pic_4:", "pic_5:", "pic_6:",
                                                "pic_7:", "pic_8:", "pic_9:", "pic_frames:"}));
    ASSERT_GE(lines.size(), 3u);
    // Ten frames need two table lines, eight words and then the remaining two. The size assert
    // above keeps size() - 2 from wrapping below zero.
    EXPECT_EQ(lines[lines.size() - 2], "    dw pic_0,pic_1,pic_2,pic_3,pic_4,pic_5,pic_6,pic_7");
    EXPECT_EQ(lines.back(), "    dw pic_8,pic_9");
    EXPECT_EQ(lines[0], "; Data from \"in.chk\", layout attributes, 10 frames of 768 bytes");
    EXPECT_EQ(lines[1], "pic_FRAMES: equ 10");
    EXPECT_EQ(lines[2], "pic_FRAME_SIZE: equ 768");
}

TEST(CSource, HeaderHasTheGuardMacrosAndArrayShape) {
    Written one = written(DataLayout::Packed, 1);
    one.code.bytes = one.data;
    const auto lines = linesOf(cSource(one.code, true));
    // Guards the fixed indices below, the highest of which is 7.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "/* Data from \"in.chk\", layout packed, 1 frame of 1536 bytes */");
    EXPECT_EQ(lines[1], "#ifndef PIC_H");
    EXPECT_EQ(lines[2], "#define PIC_H");
    EXPECT_EQ(lines[4], "#define pic_FRAMES 1");
    EXPECT_EQ(lines[5], "#define pic_FRAME_SIZE 1536");
    EXPECT_EQ(lines[7], "const unsigned char pic[pic_FRAME_SIZE] = {");
    EXPECT_EQ(lines.back(), "#endif");
    // For 1536 bytes this is 8 + 96 + 3 = 107 lines.
    EXPECT_EQ(lines.size(), 8u + 1536 / 16 + 3);  // the data lines, "};", a blank and "#endif"

    // A guard in the names C keeps for the compiler could be a system header's.
    one.code.name = "_string";
    EXPECT_NE(cSource(one.code, true).find("\n#ifndef DATA_STRING_H\n#define DATA_STRING_H\n"), std::string::npos);
    // An underscore followed by a digit is not in the reserved form of underscore and capital
    // letter, so this guard gets no DATA prefix, while _STRING_H above does.
    one.code.name = "_3d";
    EXPECT_NE(cSource(one.code, true).find("\n#ifndef _3D_H\n"), std::string::npos);

    Written three = written(DataLayout::Bytes, 3);
    three.code.bytes = three.data;
    // With false the same writer gives the source form, which has no include guard. Three frames
    // also turn the array into two dimensions, where a single frame had one.
    const std::string source = cSource(three.code, false);
    EXPECT_EQ(source.find("#ifndef"), std::string::npos);
    EXPECT_EQ(source.find("#endif"), std::string::npos);
    EXPECT_NE(source.find("\n#define pic_FRAMES 3\n#define pic_FRAME_SIZE 3072\n"), std::string::npos);
    EXPECT_NE(source.find("\nconst unsigned char pic[pic_FRAMES][pic_FRAME_SIZE] = {\n"), std::string::npos);
}

TEST(SourceDescription, NothingInTheNameCanEndTheCommentOrTheLine) {
    // Each pair is a raw name and its quoted form. Line breaks would end a one-line comment, and
    // an unescaped star before a slash would end a C comment. Two question marks and a slash form
    // a trigraph for a backslash, so the question marks are escaped too. The name with a zero byte
    // is given its length, 8, because a plain literal would stop at the zero.
    const std::pair<std::string, std::string> cases[] = {
        {"pic.chk", "\"pic.chk\""},
        {"a\nb\rc\td", "\"a\\x0Ab\\x0Dc\\x09d\""},
        {"x*/y", "\"x\\x2A/y\""},
        {"what?\?/", "\"what\\x3F\\x3F/\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {std::string("caf\xC3\xA9\x7F", 6), "\"caf\\xC3\\xA9\\x7F\""},
        {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
    };
    for (const auto& [name, quoted] : cases) {
        // The bytes stay empty, so the 6912 in the text has to come from the layout and not from
        // the size of the data.
        const CodeData code{"pic", name, DataLayout::Screen, 2, {}};
        EXPECT_EQ(sourceDescription(code), quoted + ", layout screen, 2 frames of 6912 bytes");
    }
}

TEST(Z80AddressSpace, FramesAndTableMustFitIn64K) {
    // 42 chunk frames: 64512 bytes and an 84-byte table; 43 do not fit.
    EXPECT_TRUE(fitsZ80AddressSpace(DataOutput::Assembler, 42, 1536));
    // 43 * 1536 = 66048 is over 65536 even before a table is added, so the C header is refused for
    // the same count.
    EXPECT_FALSE(fitsZ80AddressSpace(DataOutput::Assembler, 43, 1536));
    EXPECT_FALSE(fitsZ80AddressSpace(DataOutput::CHeader, 43, 1536));
    // 9 * 6912 = 62208 fits, and a tenth frame brings it to 69120.
    EXPECT_TRUE(fitsZ80AddressSpace(DataOutput::CSource, 9, 6912));
    EXPECT_FALSE(fitsZ80AddressSpace(DataOutput::CSource, 10, 6912));
    // 85 attribute frames: 65280 bytes and a 170-byte table.
    EXPECT_TRUE(fitsZ80AddressSpace(DataOutput::Assembler, 85, 768));
    // The table takes two bytes a frame and is counted for assembler output only: 65280 + 170 =
    // 65450, against 65280 for the C header. A single assembler frame has no table, hence exactly
    // 768 below.
    EXPECT_EQ(programBytes(DataOutput::Assembler, 85, 768), 65450u);
    EXPECT_EQ(programBytes(DataOutput::CHeader, 85, 768), 65280u);
    EXPECT_EQ(programBytes(DataOutput::Assembler, 1, 768), 768u);
    // Binary output is not held to the 64K limit, whatever the frame count.
    EXPECT_TRUE(fitsZ80AddressSpace(DataOutput::Binary, 100000, 6912));
    // A count that would wrap the product around.
    EXPECT_FALSE(fitsZ80AddressSpace(DataOutput::Assembler, SIZE_MAX / 2, 6912));
}

TEST(DataOutputs, ByExtensionInAnyCase) {
    EXPECT_EQ(dataOutputForExtension("asm"), DataOutput::Assembler);
    EXPECT_EQ(dataOutputForExtension("INC"), DataOutput::Assembler);
    EXPECT_EQ(dataOutputForExtension("s"), DataOutput::Assembler);
    EXPECT_EQ(dataOutputForExtension("Z80"), DataOutput::Assembler);
    EXPECT_EQ(dataOutputForExtension("H"), DataOutput::CHeader);
    EXPECT_EQ(dataOutputForExtension("c"), DataOutput::CSource);
    EXPECT_EQ(dataOutputForExtension("Bin"), DataOutput::Binary);
    // The whole extension has to match: "asm2" and "hpp" begin with known ones and are still
    // refused, as is the empty string.
    for (const char* other : {"", "txt", "hpp", "asm2", "cc"}) EXPECT_EQ(dataOutputForExtension(other), std::nullopt);
}

}  // namespace
}  // namespace blokaro::test
