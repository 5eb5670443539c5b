/*
 * Checks the ways a picture gets into the app's state: a drop, an open dialog and file names given
 * at start. Each test writes files into dir, sends a drop, menu command or start through the
 * shell, then compares state.screen, state.chunk and state.currentPath with what was written. The
 * draws recorded by platform show what was rendered: a screen load draws at 256 and then 0, a
 * chunk load only at 0. File bytes are copied raw from the front, so a long file is cut and a
 * short one replaces only a prefix. A drop records its name even when nothing loads, while a
 * failed open leaves the path alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/loading.h"
#include "shell_fixture.h"

namespace blokaro::test {
namespace {

std::vector<unsigned char> pattern(std::size_t size, unsigned seed = 1) {
    std::vector<unsigned char> bytes(size);
    // Since 7 * 256 is 0 modulo 256, the first term alone would repeat every 256 bytes; the XOR
    // with i >> 8 makes the blocks differ. With seed 1, byte 0 is 1 and byte 256 is 0, so a block
    // loaded at the wrong offset shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + seed) ^ (i >> 8));
    return bytes;
}

// Compares only as many bytes as the file holds. The picture must be at least that long, because
// std::equal is given no end for it.
template <typename Picture>
bool startsWith(const Picture& picture, const std::vector<unsigned char>& bytes) {
    return std::equal(bytes.begin(), bytes.end(), picture.begin());
}

class Loading : public ShellFixture {};

// The draw order is part of the contract: the screen at 256 first, then the chunk at 0 made from
// it.
TEST_F(Loading, DroppedScreenRendersScreenThenConvertsThenChunk) {
    const auto bytes = pattern(6912);
    writeBytes(dir / "PIC.SCR", bytes);
    drop(dir / "PIC.SCR");
    EXPECT_EQ(state.currentPath, dir / "PIC.SCR");
    EXPECT_TRUE(startsWith(state.screen, bytes));
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{256, 0}));
    EXPECT_NE(state.chunk, ChunkImage{}) << "converted while Autoconvert is on";
}

TEST_F(Loading, DroppedChunkRendersOnlyTheChunk) {
    const auto bytes = pattern(6912, 5);
    writeBytes(dir / "pic.chk", bytes);
    const ScreenImage screenBefore = state.screen;
    drop(dir / "pic.chk");
    // The comparison runs over the chunk's length, so file bytes beyond it play no part.
    EXPECT_TRUE(std::equal(state.chunk.begin(), state.chunk.end(), bytes.begin()));
    EXPECT_EQ(state.screen, screenBefore);
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{0}));
}

TEST_F(Loading, OnlyTheFirstOfSeveralDroppedNamesLoads) {
    writeBytes(dir / "a.chk", pattern(1536, 1));
    writeBytes(dir / "b.scr", pattern(6912, 2));
    // The / binds tighter than the +, so this is two full paths joined by a line feed, the form in
    // which several dropped names arrive.
    drop(dir / "a.chk" + "\n" + dir / "b.scr");
    EXPECT_EQ(state.currentPath, dir / "a.chk");
    EXPECT_EQ(state.screen, newScreenImage());
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{0}));
}

TEST_F(Loading, DroppedNonPictureOnlyChangesCurrentPath) {
    // The length matters as well as the name: a file of 6912 bytes counts as a screen even under
    // another extension, as picture_drop_test.cpp shows.
    writeBytes(dir / "notes.txt", pattern(5000));
    // The folder itself comes last on purpose, since the save dialog below must propose the name
    // dropped last.
    for (const std::string& name : {dir / "notes.txt", dir.path().string()}) {
        drop(name);
        EXPECT_EQ(state.currentPath, name);
    }
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_EQ(state.chunk, ChunkImage{});
    EXPECT_EQ(state.screen, newScreenImage());

    // The next save dialog proposes the dropped name.
    menu(MenuCommand::SavePictureAsScr, "");
    EXPECT_EQ(platform.dialogs.back().initialPath, dir.path().string());
}

// The .scr name alone selects the screen path, so both draws happen although there is nothing to
// read and the screen keeps its content.
TEST_F(Loading, DroppedMissingScreenStillRedraws) {
    drop(dir / "gone.scr");
    EXPECT_EQ(state.currentPath, dir / "gone.scr");
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{256, 0}));
    EXPECT_EQ(state.screen, newScreenImage());
}

TEST_F(Loading, AwkwardDroppedThingsNeverHang) {
    // Opening a FIFO for reading normally waits for a writer. ASSERT is used because without the
    // pipe this would only repeat the missing file case.
    ASSERT_EQ(::mkfifo((dir / "pipe.scr").c_str(), 0600), 0);
    drop(dir / "pipe.scr");  // nobody writes: must not block
    EXPECT_EQ(state.screen, newScreenImage());

    // The device never reaches an end of file, so the load finishes only if it stops at the
    // chunk's size.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.chk");
    // A non-zero fill first, so that the zeros expected below must have come from the drop.
    state.chunk.fill(0x77);
    drop(dir / "zero.chk");
    EXPECT_EQ(state.chunk, ChunkImage{});

    // A folder can carry a picture's name; it yields no bytes, so the screen must stay as it was.
    std::filesystem::create_directory(dir / "folder.scr");
    const auto screenBefore = state.screen;
    drop(dir / "folder.scr");
    EXPECT_EQ(state.screen, screenBefore);
}

TEST_F(Loading, AwkwardNamesAndLongPathsLoad) {
    std::string deep = dir.path().string();
    while (deep.size() < 300) deep += "/a-rather-long-folder-name";
    std::filesystem::create_directories(deep);
    // Quotes and spaces, bytes that are not valid UTF-8, and a path of over 300 characters: names
    // have to pass through as plain bytes, without quoting, conversion or a short fixed buffer.
    const std::string names[] = {dir / "my \"odd\" pic.scr", dir / "caf\xe9 \xff.scr", deep + "/pic.scr"};
    for (const auto& name : names) {
        // Seeding by name length gives the first two files, whose names have 16 and 10 characters,
        // different bytes, so a picture left over from the previous drop would not match.
        const auto bytes = pattern(6912, static_cast<unsigned>(name.size()));
        writeBytes(name, bytes);
        drop(name);
        EXPECT_EQ(state.currentPath, name);
        EXPECT_TRUE(startsWith(state.screen, bytes)) << name;
    }
}

TEST_F(Loading, OpenChunkByDialogReplacesOnlyThePrefix) {
    // Marks every byte, so the 100 loaded ones can be told from the untouched rest.
    state.chunk.fill(0xEE);
    const auto bytes = pattern(100);
    writeBytes(dir / "small.chk", bytes);
    menu(MenuCommand::OpenChunk, dir / "small.chk");

    ASSERT_EQ(platform.dialogs.size(), 1u);
    const auto& d = platform.dialogs[0];
    EXPECT_FALSE(d.save);
    EXPECT_EQ(d.title, "Please choose file to load");
    // Nothing has been opened yet, and the dialog starts in the working folder, trailing slash
    // included.
    EXPECT_EQ(d.initialPath, std::filesystem::current_path().string() + "/");
    EXPECT_EQ(d.filterLabel, "Chunk Files(*.chk)");
    EXPECT_EQ(d.filterPattern, "*.chk");
    EXPECT_TRUE(startsWith(state.chunk, bytes));
    EXPECT_TRUE(std::all_of(state.chunk.begin() + 100, state.chunk.end(), [](auto b) { return b == 0xEE; }));
    EXPECT_EQ(state.currentPath, dir / "small.chk");
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{0}));
}

TEST_F(Loading, OpenScreenByDialog) {
    // Longer than a screen: the load takes the first 6912 bytes and ignores the other 3088.
    const auto bytes = pattern(10000);
    writeBytes(dir / "big.scr", bytes);
    menu(MenuCommand::OpenPicture, dir / "big.scr");
    EXPECT_EQ(platform.dialogs[0].filterLabel, "ZX Screen Files(*.scr)");
    EXPECT_EQ(platform.dialogs[0].filterPattern, "*.scr");
    EXPECT_TRUE(std::equal(state.screen.begin(), state.screen.end(), bytes.begin()));
    EXPECT_EQ(platform.drawPositions(), (std::vector<int>{256, 0}));

    // A 6144-byte file replaces the bitmap and keeps the attributes.
    const auto attributes = std::vector<unsigned char>(state.screen.begin() + 6144, state.screen.end());
    writeBytes(dir / "bitmap.scr", pattern(6144, 9));
    menu(MenuCommand::OpenPicture, dir / "bitmap.scr");
    EXPECT_TRUE(startsWith(state.screen, pattern(6144, 9)));
    EXPECT_TRUE(std::equal(attributes.begin(), attributes.end(), state.screen.begin() + 6144));
}

// Unlike a drop, an open that is cancelled or fails must not touch currentPath, hence the marker
// value set first.
TEST_F(Loading, CancelledOrUnreadableOpenChangesNothing) {
    state.currentPath = "before";
    menu(MenuCommand::OpenChunk, "");
    menu(MenuCommand::OpenPicture, "");
    menu(MenuCommand::OpenPicture, dir / "missing.scr");
    menu(MenuCommand::OpenChunk, dir.path().string());
    EXPECT_EQ(state.currentPath, "before");
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_EQ(state.screen, newScreenImage());
    EXPECT_EQ(state.chunk, ChunkImage{});
}

// blokaro FILE...: what a drop of the same names does, before the first event.
TEST_F(Loading, FilesNamedAtStartLoadAsADrop) {
    writeBytes(dir / "pic.scr", pattern(6912, 3));
    writeBytes(dir / "pic.chk", pattern(1536, 4));
    writeBytes(dir / "notes.txt", pattern(5000));
    const std::vector<std::vector<std::string>> cases = {
        {dir / "pic.scr"},  {dir / "pic.chk"},   {dir / "pic.chk", dir / "pic.scr"},
        {dir / "gone.scr"}, {dir / "notes.txt"}, {dir.path().string()},
    };
    // Each case runs twice on fresh platforms and states, once through the start arguments and
    // once as a single drop event, and the results must agree.
    for (const auto& files : cases) {
        FakePlatform started;
        AppState startedState;
        runProgram(started, startedState, files);

        FakePlatform dropped;
        AppState droppedState;
        std::string names;
        // The line feed goes only between names, so a single file gives just its path.
        for (const auto& f : files) names += (names.empty() ? "" : "\n") + f;
        dropped.events.push_back(DropEvent{names});
        runEventLoop(dropped, droppedState);

        EXPECT_EQ(startedState.currentPath, files.front());
        EXPECT_EQ(startedState.currentPath, droppedState.currentPath);
        EXPECT_EQ(startedState.screen, droppedState.screen) << files.front();
        EXPECT_EQ(startedState.chunk, droppedState.chunk) << files.front();
        EXPECT_EQ(started.drawPositions(), dropped.drawPositions()) << files.front();
        EXPECT_EQ(startedState.screenPreview, droppedState.screenPreview) << files.front();
        EXPECT_EQ(startedState.chunkPreview, droppedState.chunkPreview) << files.front();
    }
    // Two runs that both loaded nothing would also agree, so this case checks the actual content.
    FakePlatform chunkStarted;
    AppState chunkState;
    runProgram(chunkStarted, chunkState, {dir / "pic.chk", dir / "pic.scr"});
    EXPECT_TRUE(startsWith(chunkState.chunk, pattern(1536, 4)));
    EXPECT_EQ(chunkState.screen, newScreenImage()) << "only the first file loads";
}

TEST_F(Loading, NoFileAtStartIsAPlainStart) {
    platform.events.push_back(MenuEvent{MenuCommand::SavePictureAsScr});
    runProgram(platform, state, {});
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_EQ(state.currentPath, "");
    EXPECT_EQ(state.screen, newScreenImage());
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].initialPath, "");
}

TEST_F(Loading, FileNamedAtStartIsLoadedBeforeTheFirstEventAndTakenWhole) {
    const std::string name = dir / "two\nlines.scr";  // a drop would cut it at the line feed
    writeBytes(name, pattern(6912, 8));
    // Queued before the start, so the path this dialog proposes shows what was already loaded when
    // the first event was handled.
    platform.events.push_back(MenuEvent{MenuCommand::SavePictureAsScr});
    runProgram(platform, state, {name});
    EXPECT_TRUE(startsWith(state.screen, pattern(6912, 8)));
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].initialPath, name) << "the save dialog proposes the file named at start";
}

TEST_F(Loading, RelativeFileNamedAtStartBecomesItsFullPath) {
    writeBytes(dir / "pic.chk", pattern(1536, 6));
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before the checks and
    // later tests are not affected.
    std::filesystem::current_path(dir.path());
    runProgram(platform, state, {"pic.chk"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(state.currentPath, dir / "pic.chk");
    EXPECT_TRUE(startsWith(state.chunk, pattern(1536, 6)));
}

}  // namespace
}  // namespace blokaro::test
