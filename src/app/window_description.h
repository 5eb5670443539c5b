#pragma once
// The whole window as data: its controls, its menu tree and its save
// commands. The Qt window builds itself from these tables, the shell
// dispatches on their numbers and the tests take start-up states from them.
// A new menu entry is one MenuCommand, one MenuRows row and its handler;
// the counts follow from the tables.
#include <cstddef>
#include <iterator>

#include "export/raster_export.h"

namespace blokaro {

inline constexpr const char* WindowTitle = "Blokaro 4x4";
inline constexpr int ClientWidth = 512;  // including the menu bar
inline constexpr int ClientHeight = 384;

// The fixed control numbers.
enum class Control : int {
    Canvas = 0,
    PictureColourRadio = 1,
    PictureBlackWhiteRadio = 2,
    AutoconvertCheck = 3,
    TakeColoursCheck = 4,
    OverflowClampRadio = 5,
    OverflowAndRadio = 6,
    PreviewColourFrame = 7,
    ConversionFrame = 8,
};

// The fixed menu item numbers.
enum class MenuCommand : int {
    OpenChunk = 0,
    InvertChunk = 1,
    SwapChunkHalves = 2,
    SaveChunkAsChk = 3,
    SaveChunkAsScr = 4,
    SaveChunkAsBmp = 5,
    SaveChunkAsJpeg = 6,
    SaveChunkAsPng = 7,
    OpenPicture = 8,
    InvertData = 9,
    InvertDataAndAttributes = 10,
    Optimize = 11,
    SplitDataAndAttributes = 12,
    SavePictureAsScr = 13,
    SavePictureAsBmp = 14,
    SavePictureAsJpeg = 15,
    SavePictureAsPng = 16,
    SavePictureAsGif = 17,
};

constexpr int numberOf(Control control) { return static_cast<int>(control); }
constexpr int numberOf(MenuCommand command) { return static_cast<int>(command); }
constexpr std::size_t indexOf(Control control) { return static_cast<std::size_t>(control); }
constexpr std::size_t indexOf(MenuCommand command) { return static_cast<std::size_t>(command); }

enum class ControlKind { Canvas, Frame, Radio, Check };

struct Box {
    int x, y, width, height;
};

struct ControlRow {
    Control control;
    ControlKind kind;
    Box box;  // in the client area below the menu bar
    const char* label;
    bool initiallyOn;                 // checked or selected at start-up
    Control group = Control::Canvas;  // radios only: the frame of their exclusive pair
};

// In the order of creation, which is also the order of drawing and of the
// keyboard focus: each frame comes before the radio buttons drawn over it.
// One row a control, even where it wraps.
// clang-format off
inline constexpr ControlRow ControlRows[] = {
    {Control::Canvas, ControlKind::Canvas, {0, 0, 512, 192}, "", false},
    {Control::PreviewColourFrame, ControlKind::Frame, {256, 192, 200, 60}, "Preview color", false},
    {Control::PictureColourRadio, ControlKind::Radio, {258, 208, 150, 20}, "Picture color", true,
     Control::PreviewColourFrame},
    {Control::PictureBlackWhiteRadio, ControlKind::Radio, {258, 228, 150, 20}, "Picture black-white", false,
     Control::PreviewColourFrame},
    {Control::AutoconvertCheck, ControlKind::Check, {0, 192, 150, 20}, "Autoconvert from picture", true},
    {Control::TakeColoursCheck, ControlKind::Check, {0, 212, 150, 20}, "Take Colors from attributes", false},
    {Control::ConversionFrame, ControlKind::Frame, {256, 260, 200, 60}, "Conversion", false},
    {Control::OverflowClampRadio, ControlKind::Radio, {256, 272, 160, 20}, "If overflow replace color to 15", true,
     Control::ConversionFrame},
    {Control::OverflowAndRadio, ControlKind::Radio, {256, 292, 160, 20}, "If overflow color AND 15", false,
     Control::ConversionFrame},
};
// clang-format on

// The status line: a text in the strip that every control leaves empty,
// below y = 320 of the area under the menu bar.
inline constexpr Box StatusLineBox{4, 322, 504, 18};

// One row a control, numbered from 0 (checked below).
inline constexpr int ControlCount = static_cast<int>(std::size(ControlRows));
constexpr bool isKnown(Control control) { return numberOf(control) >= 0 && numberOf(control) < ControlCount; }

// The row of a control; every control has one.
constexpr const ControlRow& controlRow(Control control) {
    for (const ControlRow& row : ControlRows)
        if (row.control == control) return row;
    return ControlRows[0];
}

// Radio buttons and check boxes: the controls the user works.
constexpr bool isButton(ControlKind kind) { return kind == ControlKind::Radio || kind == ControlKind::Check; }

enum class MenuRowKind {
    Title,    // a menu on the menu bar
    Submenu,  // a menu inside the menu one level up
    Entry,    // an item that raises its MenuCommand
    Separator,
};

// The menu tree, flattened: a row at depth d belongs to the nearest Title or
// Submenu above it at depth d - 1.
struct MenuRow {
    int depth;
    MenuRowKind kind;
    const char* label = "";
    MenuCommand command = MenuCommand::OpenChunk;  // for entries only
};

constexpr MenuRow title(const char* label) { return {0, MenuRowKind::Title, label}; }
constexpr MenuRow submenu(int depth, const char* label) { return {depth, MenuRowKind::Submenu, label}; }
constexpr MenuRow entry(int depth, const char* label, MenuCommand command) {
    return {depth, MenuRowKind::Entry, label, command};
}
constexpr MenuRow separator(int depth) { return {depth, MenuRowKind::Separator}; }

inline constexpr MenuRow MenuRows[] = {
    title("Chunk"),
    entry(1, "Open", MenuCommand::OpenChunk),
    separator(1),
    entry(1, "Invert", MenuCommand::InvertChunk),
    entry(1, "Swap L<>R", MenuCommand::SwapChunkHalves),
    separator(1),
    submenu(1, "Save chunk as"),
    entry(2, "chunk 64x48(*.chk)", MenuCommand::SaveChunkAsChk),
    entry(2, "ZX Screen(*.scr)", MenuCommand::SaveChunkAsScr),
    entry(2, "Bitmap(*.bmp)", MenuCommand::SaveChunkAsBmp),
    entry(2, "JPEG(*.jpg)", MenuCommand::SaveChunkAsJpeg),
    entry(2, "PNG(*.png)", MenuCommand::SaveChunkAsPng),
    title("Picture"),
    entry(1, "Open..", MenuCommand::OpenPicture),
    entry(1, "Invert data", MenuCommand::InvertData),
    entry(1, "Invert data and attributes", MenuCommand::InvertDataAndAttributes),
    entry(1, "Optimize", MenuCommand::Optimize),
    entry(1, "Split data and attributes", MenuCommand::SplitDataAndAttributes),
    submenu(1, "Save picture as"),
    entry(2, "ZX Screen(*.scr)", MenuCommand::SavePictureAsScr),
    entry(2, "Bitmap(*.bmp)", MenuCommand::SavePictureAsBmp),
    entry(2, "JPEG(*.jpg)", MenuCommand::SavePictureAsJpeg),
    entry(2, "PNG(*.png)", MenuCommand::SavePictureAsPng),
    entry(2, "GIF+flash(*.gif)", MenuCommand::SavePictureAsGif),
};
inline constexpr int DeepestMenu = 2;

// One entry a command, numbered from 0 (checked below).
constexpr int countMenuEntries() {
    int entries = 0;
    for (const MenuRow& row : MenuRows) entries += row.kind == MenuRowKind::Entry ? 1 : 0;
    return entries;
}
inline constexpr int MenuCommandCount = countMenuEntries();
constexpr bool isKnown(MenuCommand command) { return numberOf(command) >= 0 && numberOf(command) < MenuCommandCount; }

inline constexpr const char* SaveDialogTitle = "Please choose file to Save";

// What a save command writes.
enum class SavedContent {
    ChunkFile,              // the 1536 chunk bytes
    ChunkAsScreenFile,      // the screen built from the chunk
    ScreenFile,             // the 6912 screen bytes
    ChunkPreviewImage,      // the chunk preview as last drawn, as a raster image
    ScreenPreviewImage,     // the screen preview as last drawn, as a raster image
    DataAndAttributeFiles,  // name.dat and name.atr
    FlashGifBesideCurrent,  // the current file, exported as a GIF beside itself
};

struct SaveRow {
    MenuCommand command;
    const char* dialogTitle;
    const char* filterLabel;  // the dialog's only filter entry
    const char* appended;     // added to the chosen name, whatever it ends with
    SavedContent content;
    RasterFormat format = RasterFormat::Bmp;  // for the preview images only
};

// One row a command, even where it wraps.
// clang-format off
inline constexpr SaveRow SaveRows[] = {
    {MenuCommand::SaveChunkAsChk, SaveDialogTitle, "Chunk64x48(*.chk)", ".chk", SavedContent::ChunkFile},
    {MenuCommand::SaveChunkAsScr, SaveDialogTitle, "ZX Screen(*.scr)", ".scr", SavedContent::ChunkAsScreenFile},
    {MenuCommand::SaveChunkAsBmp, SaveDialogTitle, "BMP(*.bmp)", ".bmp", SavedContent::ChunkPreviewImage,
     RasterFormat::Bmp},
    {MenuCommand::SaveChunkAsJpeg, SaveDialogTitle, "JPEG(*.jpg)", ".jpg", SavedContent::ChunkPreviewImage,
     RasterFormat::Jpeg},
    {MenuCommand::SaveChunkAsPng, SaveDialogTitle, "PNG(*.png)", ".png", SavedContent::ChunkPreviewImage,
     RasterFormat::Png},
    {MenuCommand::SplitDataAndAttributes, SaveDialogTitle, "Data and attributes(*.dat,*.atr)", "",
     SavedContent::DataAndAttributeFiles},
    {MenuCommand::SavePictureAsScr, SaveDialogTitle, "ZX Screen(*.scr)", ".scr", SavedContent::ScreenFile},
    {MenuCommand::SavePictureAsBmp, SaveDialogTitle, "BMP(*.bmp)", ".bmp", SavedContent::ScreenPreviewImage,
     RasterFormat::Bmp},
    {MenuCommand::SavePictureAsJpeg, SaveDialogTitle, "JPEG(*.jpg)", ".jpg", SavedContent::ScreenPreviewImage,
     RasterFormat::Jpeg},
    {MenuCommand::SavePictureAsPng, SaveDialogTitle, "PNG(*.png)", ".png", SavedContent::ScreenPreviewImage,
     RasterFormat::Png},
    {MenuCommand::SavePictureAsGif, SaveDialogTitle, "GIF(*.gif)", "", SavedContent::FlashGifBesideCurrent},
};
// clang-format on

// The save row of a command; nullptr for commands that save nothing.
constexpr const SaveRow* saveRow(MenuCommand command) {
    for (const SaveRow& row : SaveRows)
        if (row.command == command) return &row;
    return nullptr;
}

// The tables checked while compiling: a control or command without its row,
// or a row in the wrong place, stops the build.
namespace table_checks {

constexpr bool everyControlHasOneRow() {
    for (int number = 0; number < ControlCount; ++number) {
        int rows = 0;
        for (const ControlRow& row : ControlRows) rows += numberOf(row.control) == number ? 1 : 0;
        if (rows != 1) return false;
    }
    return true;
}

constexpr bool everyRadioSitsInAFrame() {
    for (const ControlRow& row : ControlRows)
        if (row.kind == ControlKind::Radio && controlRow(row.group).kind != ControlKind::Frame) return false;
    return true;
}

constexpr bool everyCommandHasOneEntry() {
    for (int number = 0; number < MenuCommandCount; ++number) {
        int entries = 0;
        for (const MenuRow& row : MenuRows)
            entries += row.kind == MenuRowKind::Entry && numberOf(row.command) == number ? 1 : 0;
        if (entries != 1) return false;
    }
    return true;
}

constexpr bool menuDepthsNest() {
    int deepestOpen = -1;  // the depth of the innermost title or submenu so far
    for (const MenuRow& row : MenuRows) {
        const bool opens = row.kind == MenuRowKind::Title || row.kind == MenuRowKind::Submenu;
        if ((row.kind == MenuRowKind::Title) != (row.depth == 0)) return false;
        if (row.depth > deepestOpen + 1 || row.depth > DeepestMenu) return false;
        deepestOpen = opens ? row.depth : row.depth - 1;
    }
    return true;
}

constexpr bool saveRowsAreDistinct() {
    for (const SaveRow& row : SaveRows)
        if (saveRow(row.command) != &row) return false;
    return true;
}

static_assert(everyControlHasOneRow());
static_assert(everyRadioSitsInAFrame());
static_assert(everyCommandHasOneEntry());
static_assert(menuDepthsNest());
static_assert(saveRowsAreDistinct());

}  // namespace table_checks

}  // namespace blokaro
