/*
 * Numbers the window's controls and its menu items in two separate enumerations, each running from
 * 0 without gaps.
 */
#pragma once
// The fixed numbers of the window's controls and menu items.

namespace blokaro {

enum Control : int {
    CanvasControl = 0,
    PictureColorRadio = 1,
    PictureBlackWhiteRadio = 2,
    AutoconvertCheck = 3,
    TakeColorsCheck = 4,
    OverflowClampRadio = 5,
    OverflowAndRadio = 6,
    PreviewColorFrame = 7,
    ConversionFrame = 8,
};

// These numbers overlap those of Control, so a bare integer means nothing until it is known which
// enumeration it came from.
enum MenuCommand : int {
    OpenChunk = 0,
    InvertChunkCommand = 1,
    SwapChunkHalvesCommand = 2,
    SaveChunkAsChk = 3,
    SaveChunkAsScr = 4,
    SaveChunkAsBmp = 5,
    SaveChunkAsJpeg = 6,
    SaveChunkAsPng = 7,
    OpenPicture = 8,
    InvertDataCommand = 9,
    InvertDataAndAttributesCommand = 10,
    OptimizeCommand = 11,
    SplitDataAndAttributesCommand = 12,
    SavePictureAsScr = 13,
    SavePictureAsBmp = 14,
    SavePictureAsJpeg = 15,
    SavePictureAsPng = 16,
    SavePictureAsGif = 17,
};

}  // namespace blokaro
