// The file rules both programs share: extensions, recognition, prefix reads
// and path splitting, on real files in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "file_system/file_prefix.h"
#include "file_system/path_parts.h"
#include "file_system/picture_file_rules.h"
#include "scratch_folder.h"

namespace blokaro::test {
namespace {

// Bytes that differ from their neighbours, so a shifted or cut read shows.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    // The bytes start 1, 8, 15. The i >> 8 term keeps blocks of 256 from repeating: without it
    // byte 256 would be 1 like byte 0, with it 1793 ^ 1 leaves a low byte of 0.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 1) ^ (i >> 8));
    return bytes;
}

// The case of the extension is kept, and both kinds of slash end a folder name. A name that only
// starts with a dot has no extension. A quote cuts the extension short, while a space after the
// dot leaves none at all.
TEST(ExtensionOf, Rules) {
    const std::pair<const char*, const char*> cases[] = {
        {"pic.scr", "scr"},
        {"/a/b/PIC.SCR", "SCR"},
        {"pic", ""},
        {"/dir.d/pic", ""},
        {".scr", ""},
        {"/x/.scr", ""},
        {"C:\\x\\.chk", ""},
        {"dir\\pic.chk", "chk"},
        {"a.b.chk", "chk"},
        {"pic.scr\"", "scr"},
        {"pic.s\"cr", "s"},
        {"my pic.scr", "scr"},
        {"pic.scr x", ""},
        {"file.", ""},
        {"", ""},
        {"/", ""},
    };
    for (auto [path, extension] : cases) EXPECT_EQ(extensionOf(path), extension) << path;
}

TEST(ReadFilePrefix, ShortLongMissingAndFolder) {
    ScratchFolder dir;
    writeBytes(dir / "short", {1, 2, 3});
    // The 9s mark untouched bytes: a file shorter than the buffer still counts as success, and the
    // rest of the buffer must keep them.
    std::array<std::uint8_t, 6> buffer{9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(readFilePrefix(dir / "short", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{1, 2, 3, 9, 9, 9}));

    writeBytes(dir / "long", pattern(20));
    // Asks for 4 of 20 bytes, so buffer[4] must still hold its 9.
    EXPECT_TRUE(readFilePrefix(dir / "long", buffer.data(), 4));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4, pattern(20).begin()));
    EXPECT_EQ(buffer[4], 9);

    // A failed read must leave the buffer as it was, here four pattern bytes and two 9s.
    const auto before = buffer;
    EXPECT_FALSE(readFilePrefix(dir / "missing", buffer.data(), buffer.size()));
    EXPECT_FALSE(readFilePrefix(dir.path().string(), buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, before);
}

TEST(RecogniseDroppedFile, ByExtensionAndSize) {
    ScratchFolder dir;
    struct Case {
        const char* name;
        std::size_t size;
        PictureKind kind;
    };
    // Neither size nor extension wins throughout: 1536 bytes make pic.scr a Chunk, yet pic.chk
    // stays a Chunk at 6912. With 100 bytes pic.scr is a Screen by its extension, but ".scr" has
    // no extension and is Neither.
    const Case cases[] = {
        {"PIC.SCR", 6912, PictureKind::Screen},    {"noextension", 6912, PictureKind::Screen},
        {"pic.scr", 1536, PictureKind::Chunk},     {"pic.chk", 6912, PictureKind::Chunk},
        {"pic.Chk", 10, PictureKind::Chunk},       {"pic.scr", 100, PictureKind::Screen},
        {".scr", 6912, PictureKind::Screen},       {".scr", 100, PictureKind::Neither},
        {"notes.txt", 5000, PictureKind::Neither}, {"raw.bin", 1536, PictureKind::Chunk},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        writeBytes(path, pattern(c.size));
        EXPECT_EQ(recogniseDroppedFile(path), c.kind) << c.name << " " << c.size;
    }
    // A folder and a missing file give an ordinary answer, not an error.
    EXPECT_EQ(recogniseDroppedFile(dir.path().string()), PictureKind::Neither);
    EXPECT_EQ(recogniseDroppedFile(dir / "missing"), PictureKind::Neither);
}

// Where the dialogs open: the folder and the name of the initial path.
TEST(SplitAtLastSlash, FolderAndName) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The folder loses its closing slash except in the root, where "/" must stay: an empty folder
    // means that the path had no slash.
    const Case cases[] = {
        {"/home/u/pic.scr", "/home/u", "pic.scr"},  // folder and name
        {"/home/u/", "/home/u", ""},                // folder only
        {"/pic.scr", "/", "pic.scr"},               // in the root
        {"/", "/", ""},                             // the root itself
        {"pic.scr", "", "pic.scr"},                 // name only
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const PathParts parts = splitAtLastSlash(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
}

}  // namespace
}  // namespace blokaro::test
