/*
 * Checks what the save commands write, what they ask and what they report when a write fails.
 * SetUp fills the chunk and screen with known bytes and renders both previews; the tests then run
 * menu commands and compare the files with bytes built directly from that state. The .chk and .scr
 * saves take the picture data, the BMP, JPEG and PNG saves take the last rendered preview, and the
 * GIF command reads the file at currentPath instead of memory. A failed save must leave an earlier
 * file intact, leave no temporary file and show one "Error" box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "child_process.h"
#include "export/raster_export.h"
#include "model/chunk.h"
#include "render/renderers.h"
#include "shell_fixture.h"

namespace blokaro::test {
namespace {

class SaveCommands : public ShellFixture {
protected:
    void SetUp() override {
        // Multiplying by 5 passes through all 256 values before repeating; for example index 52
        // gives 260, stored as 4.
        for (std::size_t i = 0; i < state.chunk.size(); ++i) state.chunk[i] = static_cast<std::uint8_t>(i * 5);
        for (std::size_t i = 0; i < state.screen.size(); ++i)
            state.screen[i] = static_cast<std::uint8_t>(i * 3 + (i >> 7));
        // Raster saves export these previews and not the pictures, so without rendering them here
        // the expected images would be black.
        renderChunkPreview(state.chunk, state.screen, ChunkColorMode::Monochrome, state.chunkPreview);
        renderScreenPreview(state.screen, PictureMode::Color, state.screenPreview);
        // No file of this name is written here; for most commands the path is only what the dialog
        // proposes. The GIF tests write it, since that command reads it.
        state.currentPath = dir / "pic.scr";
    }
    // Makes the expected file with the same encoder the commands use, so a match proves that the
    // right preview and format were chosen, not that the encoding itself is right.
    std::vector<unsigned char> exported(const PreviewImage& preview, RasterFormat format) {
        const std::string reference = dir / "reference";
        EXPECT_TRUE(exportPreview(preview, reference, format));
        auto bytes = readBytes(reference);
        // Removed again so that the reference does not count among the files a test finds in dir.
        std::filesystem::remove(reference);
        return bytes;
    }
    static std::vector<unsigned char> bytesOf(const ScreenImage& s) { return {s.begin(), s.end()}; }
};

TEST_F(SaveCommands, EveryCommandWritesItsFileWithItsExtension) {
    ScreenImage chunkAsScreen;
    chunkToScreenImage(state.chunk, state.screen, false, chunkAsScreen);
    struct Case {
        MenuCommand command;
        const char* label;
        const char* extension;
        std::vector<unsigned char> content;
    };
    const Case cases[] = {
        {MenuCommand::SaveChunkAsChk, "Chunk64x48(*.chk)", ".chk", {state.chunk.begin(), state.chunk.end()}},
        {MenuCommand::SaveChunkAsScr, "ZX Screen(*.scr)", ".scr", bytesOf(chunkAsScreen)},
        {MenuCommand::SaveChunkAsBmp, "BMP(*.bmp)", ".bmp", exported(state.chunkPreview, RasterFormat::Bmp)},
        {MenuCommand::SaveChunkAsJpeg, "JPEG(*.jpg)", ".jpg", exported(state.chunkPreview, RasterFormat::Jpeg)},
        {MenuCommand::SaveChunkAsPng, "PNG(*.png)", ".png", exported(state.chunkPreview, RasterFormat::Png)},
        {MenuCommand::SavePictureAsScr, "ZX Screen(*.scr)", ".scr", bytesOf(state.screen)},
        {MenuCommand::SavePictureAsBmp, "BMP(*.bmp)", ".bmp", exported(state.screenPreview, RasterFormat::Bmp)},
        {MenuCommand::SavePictureAsJpeg, "JPEG(*.jpg)", ".jpg", exported(state.screenPreview, RasterFormat::Jpeg)},
        {MenuCommand::SavePictureAsPng, "PNG(*.png)", ".png", exported(state.screenPreview, RasterFormat::Png)},
    };
    // Saving must leave pictures, previews and path alone; the copy is compared after all the
    // commands have run.
    const AppState before = state;
    for (const auto& c : cases) {
        // The command number keeps the names apart, as chunk and picture saves share extensions
        // and would otherwise overwrite each other's output.
        const std::string chosen = dir / ("out" + std::to_string(numberOf(c.command)));
        menu(c.command, chosen);
        const auto& dialog = platform.dialogs.back();
        EXPECT_TRUE(dialog.save);
        EXPECT_EQ(dialog.title, "Please choose file to Save");
        EXPECT_EQ(dialog.initialPath, dir / "pic.scr");
        EXPECT_EQ(dialog.filterLabel, c.label);
        EXPECT_EQ(readBytes(chosen + c.extension), c.content) << "command " << numberOf(c.command);
        EXPECT_FALSE(std::filesystem::exists(chosen)) << "nothing under the bare name";
    }
    EXPECT_TRUE(platform.draws.empty());
    EXPECT_EQ(state.screen, before.screen);
    EXPECT_EQ(state.chunk, before.chunk);
    EXPECT_EQ(state.currentPath, before.currentPath);
    EXPECT_EQ(state.chunkPreview, before.chunkPreview);
}

TEST_F(SaveCommands, ChunkAsScreenTakesAttributesWhenTicked) {
    platform.controls[Control::TakeColoursCheck] = true;
    menu(MenuCommand::SaveChunkAsScr, dir / "coloured");
    const auto written = readBytes(dir / "coloured.scr");
    ASSERT_EQ(written.size(), 6912u);
    // With the box ticked, the 768 attribute bytes from offset 6144 come from the current screen,
    // while the bitmap still comes from the chunk.
    EXPECT_TRUE(std::equal(written.begin() + 6144, written.end(), state.screen.begin() + 6144));

    // An empty chunk sets no pixels, so the bitmap is all zeros and only the default attribute
    // remains to be seen: 71 is 64 + 7, bright white ink on black paper.
    state.chunk.fill(0);
    platform.controls[Control::TakeColoursCheck] = false;
    menu(MenuCommand::SaveChunkAsScr, dir / "plain");
    const auto plain = readBytes(dir / "plain.scr");
    ASSERT_EQ(plain.size(), 6912u);
    EXPECT_TRUE(std::all_of(plain.begin(), plain.begin() + 6144, [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(plain.begin() + 6144, plain.end(), [](auto b) { return b == 71; }));
}

// The extension is added even when the typed name already ends in it, so pic.scr is saved as
// pic.scr.scr, and only the bare name pic gives pic.scr.
TEST_F(SaveCommands, ExtensionIsAppendedUnconditionallyAndSecondSaveReplaces) {
    menu(MenuCommand::SavePictureAsScr, dir / "pic.scr");
    EXPECT_EQ(readBytes(dir / "pic.scr.scr"), bytesOf(state.screen));
    // New content, so that the second save can be seen to replace the first.
    state.screen.fill(0x99);
    menu(MenuCommand::SavePictureAsScr, dir / "pic.scr");
    EXPECT_EQ(readBytes(dir / "pic.scr.scr"), bytesOf(state.screen));
    menu(MenuCommand::SavePictureAsScr, dir / "pic");
    EXPECT_TRUE(std::filesystem::exists(dir / "pic.scr"));
}

TEST_F(SaveCommands, CancelledDialogWritesNothing) {
    for (int command : {3, 4, 5, 6, 7, 13, 14, 15, 16}) menu(MenuCommand{command}, "");
    // Each command asks before it writes, so even the cancelled ones open a dialog apiece.
    EXPECT_EQ(platform.dialogs.size(), 9u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A save that did not happen is never taken for one: the user sees an
// "Error" box naming the file and the system's reason. Cancel and success stay silent.
TEST_F(SaveCommands, FailedSaveShowsAnErrorBoxNamingTheFileAndWhy) {
    const std::pair<MenuCommand, const char*> commands[] = {
        {MenuCommand::SaveChunkAsChk, ".chk"},   {MenuCommand::SaveChunkAsScr, ".scr"},
        {MenuCommand::SaveChunkAsBmp, ".bmp"},   {MenuCommand::SaveChunkAsJpeg, ".jpg"},
        {MenuCommand::SaveChunkAsPng, ".png"},   {MenuCommand::SavePictureAsScr, ".scr"},
        {MenuCommand::SavePictureAsBmp, ".bmp"}, {MenuCommand::SavePictureAsJpeg, ".jpg"},
        {MenuCommand::SavePictureAsPng, ".png"},
    };
    // A folder occupies the name that the .chk save at the end will want.
    std::filesystem::create_directory(dir / "folder.chk");
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [command, extension] : commands) {
        // A cancel adds nothing to expected, so a box shown here would make the ordered comparison
        // below fail.
        menu(command, "");
        menu(command, dir / "missing-folder/x");
        expected.emplace_back("Error",
                              "Cannot save " + (dir / "missing-folder/x") + extension + "\nNo such file or directory");
        // All nine commands save under one name with five different extensions, so the picture
        // saves replace the chunk saves of the same kind. These succeed and must add no message.
        menu(command, dir / "saved");
    }
    menu(MenuCommand::SaveChunkAsChk, dir / "folder");
    expected.emplace_back("Error", "Cannot save " + (dir / "folder.chk") + "\nIs a directory");
    EXPECT_EQ(platform.messages, expected);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.chk"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
    EXPECT_EQ(test::entriesIn(dir.path()).size(), 6u) << "folder.chk and five saved files, no temporary file";
}

// A disk that fills up part-way, made by a file-size limit in a child process.
TEST_F(SaveCommands, SaveThatRunsOutOfRoomKeepsTheOldFileAndSaysSo) {
    writeBytes(dir / "old.scr", {1, 2, 3});
    // The size limit holds only in the child, so the checks that follow run without it. The
    // child's platform is a separate copy, which is why the message comes back as text. The
    // screen's 6912 bytes cannot fit in 1024, so the write fails part-way.
    const test::ChildOutcome outcome = test::runInChild(
        [&] {
            menu(MenuCommand::SavePictureAsScr, dir / "old");
            return platform.messages.empty() ? std::string()
                                             : platform.messages[0].first + ": " + platform.messages[0].second;
        },
        {.fileSizeLimit = 1024});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.text, "Error: Cannot save " + (dir / "old.scr") + "\nFile too large");
    EXPECT_EQ(readBytes(dir / "old.scr"), (std::vector<unsigned char>{1, 2, 3}));
    // The partly written data must be cleaned up too, not just kept away from old.scr.
    EXPECT_EQ(test::entriesIn(dir.path()), std::vector<std::string>{"old.scr"});
}

TEST_F(SaveCommands, ExportsBeforeAnyRenderAreBlackAndFollowTheLastRender) {
    AppState fresh;
    // Puts back the previews of a state that was never rendered, undoing what SetUp did.
    state.chunkPreview = fresh.chunkPreview;
    state.screenPreview = fresh.screenPreview;
    menu(MenuCommand::SaveChunkAsBmp, dir / "chunk");
    menu(MenuCommand::SavePictureAsBmp, dir / "screen");
    for (const char* name : {"chunk.bmp", "screen.bmp"}) {
        const auto bmp = readBytes(dir / name);
        // A 54-byte header and 256 x 192 pixels of 3 bytes: 54 + 147456 = 147510.
        ASSERT_EQ(bmp.size(), 147510u);
        EXPECT_TRUE(std::all_of(bmp.begin() + 54, bmp.end(), [](auto b) { return b == 0; })) << name;
    }

    // The click has to render the preview again by itself, since the save exports whatever was
    // rendered last.
    platform.click(Control::PictureBlackWhiteRadio);
    menu(MenuCommand::SavePictureAsPng, dir / "bw");
    PreviewImage blackWhite;
    renderScreenPreview(state.screen, PictureMode::BlackWhite, blackWhite);
    EXPECT_EQ(readBytes(dir / "bw.png"), exported(blackWhite, RasterFormat::Png));
}

TEST_F(SaveCommands, GifCommandExportsTheCurrentFileBesideItself) {
    ScreenImage flashing = newScreenImage();
    // 0x80 | 0x47 is 0xC7: flash on, bright, ink 7 on paper 0, in the first cell only.
    flashing[6144] = 0x80 | 0x47;
    writeBytes(dir / "pic.scr", bytesOf(flashing));
    state.screen.fill(0);  // the picture in memory plays no part

    // A cancelled dialog stops the export, although its answer is not used for the file name.
    menu(MenuCommand::SavePictureAsGif, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "pic.gif"));
    EXPECT_EQ(platform.dialogs.back().filterLabel, "GIF(*.gif)");
    EXPECT_EQ(platform.dialogs.back().title, "Please choose file to Save");
    EXPECT_EQ(platform.dialogs.back().initialPath, dir / "pic.scr");

    // The typed name only confirms: the output is named after currentPath, so pic.scr becomes
    // pic.gif in the same folder.
    menu(MenuCommand::SavePictureAsGif, dir / "typed-name.gif");
    EXPECT_FALSE(std::filesystem::exists(dir / "typed-name.gif"));
    const auto gif = readBytes(dir / "pic.gif");
    ASSERT_GE(gif.size(), 6u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(platform.draws.empty());

    // With no file at currentPath there is nothing to export, even though a picture is in memory,
    // and the user is told so.
    state.currentPath = dir / "nothing-here";
    menu(MenuCommand::SavePictureAsGif, dir / "x");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].first, "Error");
    EXPECT_NE(platform.messages[0].second.find("Cannot find any file named"), std::string::npos);
}

// The export writes by the save rule: a disk that fills up part-way through
// the stream leaves the old GIF as it was, with the export's own message.
TEST_F(SaveCommands, GifExportThatRunsOutOfRoomKeepsTheOldGif) {
    ScreenImage flashing = newScreenImage();
    // A varied bitmap compresses badly, which takes the stream past the 4096-byte limit; a blank
    // one could fit below it and the save would succeed.
    for (std::size_t i = 0; i < ScreenBitmapSize; ++i) flashing[i] = static_cast<std::uint8_t>(i * 7 + (i >> 5));
    flashing[6144] = 0x80 | 0x47;
    writeBytes(dir / "pic.scr", bytesOf(flashing));
    writeBytes(dir / "pic.gif", {'o', 'l', 'd'});
    const test::ChildOutcome outcome = test::runInChild(
        [&] {
            menu(MenuCommand::SavePictureAsGif, dir / "x");
            std::string text;
            // Each message ends in a bar, so the exact match below also proves that just one box
            // was shown.
            for (const auto& [title, message] : platform.messages) text += title + ": " + message + "|";
            return text;
        },
        {.fileSizeLimit = 4096});
    EXPECT_EQ(outcome.exitCode, 0);
    // Where the limit is met depends on the stream's buffer: in a frame or at the close.
    EXPECT_TRUE(outcome.text == "Error: \nCannot close GIF file (Error writing to file)\n|" ||
                outcome.text == "Error: \nCannot compress GIF image (Error writing to file)\n|")
        << outcome.text;
    EXPECT_EQ(readBytes(dir / "pic.gif"), (std::vector<unsigned char>{'o', 'l', 'd'}));
    // Only the source and the old GIF remain, so the unfinished stream left no file of its own.
    EXPECT_EQ(test::entriesIn(dir.path()), (std::vector<std::string>{"pic.gif", "pic.scr"}));
}

}  // namespace
}  // namespace blokaro::test
