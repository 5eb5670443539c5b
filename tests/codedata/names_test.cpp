// The name rule for labels, arrays and macros.
#include <gtest/gtest.h>

#include "codedata/data_names.h"

namespace blokaro::test {
namespace {

TEST(DataNames, OutputBaseNameWithEveryOtherCharacterReplaced) {
    const std::pair<const char*, const char*> cases[] = {
        {"pic.asm", "pic"},
        {"out/Title_2.H", "Title_2"},
        {"dir.v2/my pic-1.inc", "my_pic_1"},
        {"a.b.c", "a_b"},
        {"3d.bin", "_3d"},
        {"0.asm", "_0"},
        {"caf\xC3\xA9.asm", "caf_"},     // one UTF-8 character, one '_'
        {"\xE2\x82\xAC\xFF.h", "data"},  // a euro sign, a stray byte: "__", the compiler's
        {"x\xC3.h", "x_"},               // a cut-off sequence
        {"ld.asm", "ld_"},               // a mnemonic
        {"HL.inc", "HL_"},               // a register, in any case
        {"int.h", "int_"},               // a C keyword
        {"Int.h", "Int"},                // C keywords have one case
        {"main.c", "main_"},             // gcc warns about an array called main
        {"__at.c", "at"},                // names C keeps for the compiler lose
        {"_Title.h", "Title"},           //   their leading underscores
        {"__3d.h", "_3d"},
        {"___.asm", "data"},
        {"_pic.asm", "_pic"},  // '_' and a small letter is not the compiler's
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(dataNameForOutput(path), name) << path;
}

TEST(DataNames, LongNamesAreCutAndStayIdentifiers) {
    const std::string name = dataNameForOutput(std::string(300, '7') + ".asm");
    EXPECT_EQ(name.size(), MaxDataNameLength);
    EXPECT_TRUE(isIdentifier(name));
    EXPECT_EQ(name.front(), '_');
}

TEST(DataNames, IdentifiersAndReservedWords) {
    for (const char* text : {"pic", "_", "_3d", "Pic_0", "x1"}) EXPECT_TRUE(isIdentifier(text)) << text;
    for (const char* text : {"", "3d", "my pic", "a-b", "caf\xC3\xA9", "a.b"}) EXPECT_FALSE(isIdentifier(text)) << text;
    for (const char* text : {"a", "HL", "ld", "Ld", "db", "defb", "org", "end", "nz", "int", "const", "main", "_Bool",
                             "__at", "__LINE__", "_Pragma", "__pic"})
        EXPECT_TRUE(isReservedWord(text)) << text;
    for (const char* text : {"pic", "ld_", "INT", "Main", "screen", "hl2", "_pic", "_3d", "_"})
        EXPECT_FALSE(isReservedWord(text)) << text;
}

}  // namespace
}  // namespace blokaro::test
