#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "export/raster_export.h"
#include "model/chunk.h"
#include "render/renderers.h"
#include "shell_fixture.h"

namespace blokaro::test {
namespace {

class SaveCommands : public ShellFixture {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < state.chunk.size(); ++i) state.chunk[i] = static_cast<std::uint8_t>(i * 5);
        for (std::size_t i = 0; i < state.screen.size(); ++i)
            state.screen[i] = static_cast<std::uint8_t>(i * 3 + (i >> 7));
        renderChunkPreview(state.chunk, state.screen, ChunkColorMode::Monochrome, state.chunkPreview);
        renderScreenPreview(state.screen, PictureMode::Color, state.screenPreview);
        state.currentPath = dir / "pic.scr";
    }
    std::vector<unsigned char> exported(const PreviewImage& preview, RasterFormat format) {
        const std::string reference = dir / "reference";
        EXPECT_TRUE(exportPreview(preview, reference, format));
        auto bytes = readBytes(reference);
        std::filesystem::remove(reference);
        return bytes;
    }
    static std::vector<unsigned char> bytesOf(const ScreenImage& s) { return {s.begin(), s.end()}; }
};

TEST_F(SaveCommands, EveryCommandWritesItsFileWithItsExtension) {
    ScreenImage chunkAsScreen;
    chunkToScreenImage(state.chunk, state.screen, false, chunkAsScreen, state.lines);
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
    const AppState before = state;
    for (const auto& c : cases) {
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
    EXPECT_TRUE(std::equal(written.begin() + 6144, written.end(), state.screen.begin() + 6144));

    state.chunk.fill(0);
    platform.controls[Control::TakeColoursCheck] = false;
    menu(MenuCommand::SaveChunkAsScr, dir / "plain");
    const auto plain = readBytes(dir / "plain.scr");
    ASSERT_EQ(plain.size(), 6912u);
    EXPECT_TRUE(std::all_of(plain.begin(), plain.begin() + 6144, [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(plain.begin() + 6144, plain.end(), [](auto b) { return b == 71; }));
}

TEST_F(SaveCommands, ExtensionIsAppendedUnconditionallyAndSecondSaveReplaces) {
    menu(MenuCommand::SavePictureAsScr, dir / "pic.scr");
    EXPECT_EQ(readBytes(dir / "pic.scr.scr"), bytesOf(state.screen));
    state.screen.fill(0x99);
    menu(MenuCommand::SavePictureAsScr, dir / "pic.scr");
    EXPECT_EQ(readBytes(dir / "pic.scr.scr"), bytesOf(state.screen));
    menu(MenuCommand::SavePictureAsScr, dir / "pic");
    EXPECT_TRUE(std::filesystem::exists(dir / "pic.scr"));
}

TEST_F(SaveCommands, CancelledDialogWritesNothing) {
    for (int command : {3, 4, 5, 6, 7, 13, 14, 15, 16}) menu(MenuCommand{command}, "");
    EXPECT_EQ(platform.dialogs.size(), 9u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(SaveCommands, UnwritableTargetsWriteNothing) {
    std::filesystem::create_directory(dir / "folder.chk");
    menu(MenuCommand::SaveChunkAsChk, dir / "missing-folder/x");
    menu(MenuCommand::SaveChunkAsChk, dir / "folder");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.chk"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.chk"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

TEST_F(SaveCommands, ExportsBeforeAnyRenderAreBlackAndFollowTheLastRender) {
    AppState fresh;
    state.chunkPreview = fresh.chunkPreview;
    state.screenPreview = fresh.screenPreview;
    menu(MenuCommand::SaveChunkAsBmp, dir / "chunk");
    menu(MenuCommand::SavePictureAsBmp, dir / "screen");
    for (const char* name : {"chunk.bmp", "screen.bmp"}) {
        const auto bmp = readBytes(dir / name);
        ASSERT_EQ(bmp.size(), 147510u);
        EXPECT_TRUE(std::all_of(bmp.begin() + 54, bmp.end(), [](auto b) { return b == 0; })) << name;
    }

    platform.click(Control::PictureBlackWhiteRadio);
    menu(MenuCommand::SavePictureAsPng, dir / "bw");
    PreviewImage blackWhite;
    renderScreenPreview(state.screen, PictureMode::BlackWhite, blackWhite);
    EXPECT_EQ(readBytes(dir / "bw.png"), exported(blackWhite, RasterFormat::Png));
}

TEST_F(SaveCommands, GifCommandExportsTheCurrentFileBesideItself) {
    ScreenImage flashing = newScreenImage();
    flashing[6144] = 0x80 | 0x47;
    writeBytes(dir / "pic.scr", bytesOf(flashing));
    state.screen.fill(0);  // the picture in memory plays no part

    menu(MenuCommand::SavePictureAsGif, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "pic.gif"));
    EXPECT_EQ(platform.dialogs.back().filterLabel, "GIF(*.gif)");
    EXPECT_EQ(platform.dialogs.back().title, "Please choose file to Save");
    EXPECT_EQ(platform.dialogs.back().initialPath, dir / "pic.scr");

    menu(MenuCommand::SavePictureAsGif, dir / "typed-name.gif");
    EXPECT_FALSE(std::filesystem::exists(dir / "typed-name.gif"));
    const auto gif = readBytes(dir / "pic.gif");
    ASSERT_GE(gif.size(), 6u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(platform.draws.empty());

    state.currentPath = dir / "nothing-here";
    menu(MenuCommand::SavePictureAsGif, dir / "x");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].first, "Error");
    EXPECT_NE(platform.messages[0].second.find("Cannot find any file named"), std::string::npos);
}

}  // namespace
}  // namespace blokaro::test
