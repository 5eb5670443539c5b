#include "cli/command_table.h"

#include "cli/commands.h"

namespace blokaro::cli {

namespace {

const OptionSpec ColoursFrom{"--colours-from",
                             "SCREEN",
                             {},
                             "take the attribute colours from the screen file SCREEN (read as Picture > \"Open..\" "
                             "reads it), as with \"Take Colors from attributes\" ticked"};

std::vector<CommandSpec> buildTable() {
    return {
        {"to-chunk",
         "to-chunk [--overflow=clamp|and] INPUT OUTPUT",
         "convert a screen into a 1536-byte chunk picture",
         "Reads the screen file INPUT as Picture > \"Open..\" does (its first 6912 bytes over the start-up\n"
         "screen), converts it as \"Autoconvert from picture\" does, counting the ink pixels of every\n"
         "4 x 4 block, and writes the 1536-byte chunk file OUTPUT.",
         {{"--overflow",
           "MODE",
           {"clamp", "and"},
           "how a full block is stored: clamp = \"If overflow replace color to 15\" (the default),\n"
           "      and = \"If overflow color AND 15\""}},
         {"INPUT", "OUTPUT"},
         false,
         nullptr,
         runToChunk},
        {"to-screen",
         "to-screen [--colours-from=SCREEN] INPUT OUTPUT",
         "expand a chunk picture into a 6912-byte screen",
         "Reads the chunk file INPUT as Chunk > \"Open\" does (its first 1536 bytes over the start-up\n"
         "chunk picture) and writes the screen OUTPUT that \"Save chunk as\" > \"ZX Screen(*.scr)\" writes:\n"
         "the dither patterns of the levels, with every attribute 71 unless --colours-from is given.",
         {ColoursFrom},
         {"INPUT", "OUTPUT"},
         false,
         nullptr,
         runToScreen},
        {"preview",
         "preview [--black-white] [--colours-from=SCREEN] INPUT OUTPUT",
         "write the preview of a screen or chunk picture as BMP, JPEG or PNG",
         "INPUT is recognised as a file dropped on the window is: extension \"chk\" or 1536 bytes is a\n"
         "chunk picture, else extension \"scr\" or 6912 bytes is a screen (extensions in any case).\n"
         "A screen gives the screen preview (\"Picture color\"), a chunk picture the chunk preview\n"
         "(white on black). OUTPUT's extension picks the format: .bmp, .jpg, .jpeg or .png, in any\n"
         "case; the image is written as the save commands write it. An option for the other kind\n"
         "of picture is ignored with a warning.",
         {{"--black-white", nullptr, {}, "screens: the \"Picture black-white\" preview"},
          {"--colours-from", "SCREEN", {}, "chunk pictures: draw in the attribute colours of the screen file SCREEN"}},
         {"INPUT", "OUTPUT"},
         false,
         validatePreview,
         runPreview},
        {"gif",
         "gif INPUT...",
         "export screens as GIF images beside them, animated when a cell flashes",
         "For each INPUT, the \"GIF+flash(*.gif)\" export: reads INPUT, else INPUT.scr, else INPUT.SCR,\n"
         "and writes the GIF beside it (pic.scr gives pic.gif, PIC.SCR gives PIC.GIF, other names get\n"
         ".gif appended): a still image, or a looping two-frame animation when any cell flashes.\n"
         "Failures are reported on standard error and the other inputs are still exported.",
         {},
         {"INPUT"},
         true,
         nullptr,
         runGif},
        {"edit",
         "edit --invert|--swap-halves|--invert-data|--invert-all|--optimize INPUT OUTPUT",
         "apply one of the window's edits and write the result",
         "INPUT is recognised as a file dropped on the window is; the edit must suit its kind.\n"
         "OUTPUT is the edited picture, 1536 bytes for a chunk picture, 6912 for a screen.",
         {{"--invert", nullptr, {}, "chunk pictures: \"Invert\", every level L becomes 15 - L"},
          {"--swap-halves", nullptr, {}, "chunk pictures: \"Swap L<>R\", the two cells of each byte trade places"},
          {"--invert-data", nullptr, {}, "screens: \"Invert data\", every pixel flips"},
          {"--invert-all", nullptr, {}, "screens: \"Invert data and attributes\""},
          {"--optimize", nullptr, {}, "screens: \"Optimize\", every cell's ink becomes its brighter colour"}},
         {"INPUT", "OUTPUT"},
         false,
         validateEdit,
         runEdit},
        {"split",
         "split INPUT NAME",
         "write a screen's bitmap and attributes as NAME.dat and NAME.atr",
         "\"Split data and attributes\": INPUT, recognised as a dropped file is, must be a screen.\n"
         "NAME.dat gets its 6144 bitmap bytes in the screen's own line order, NAME.atr its 768\n"
         "attributes.",
         {},
         {"INPUT", "NAME"},
         false,
         nullptr,
         runSplit},
        {"export",
         "export [--layout=LAYOUT] [--label=NAME] INPUT OUTPUT",
         "write chunk or screen frames as assembler source, C or raw binary for Z80 code",
         "INPUT is a chunk file or a screen file with one or more frames back to back. Extension \"chk\"\n"
         "is chunk frames, \"scr\" screen frames (in any case); otherwise a size that is a whole number of\n"
         "1536-byte frames is chunk data, else a whole number of 6912-byte frames is screen data. A size\n"
         "that is not a whole number of frames of its kind is an error.\n"
         "OUTPUT's extension, in any case, picks what is written:\n"
         "  .asm, .inc, .s, .z80  assembler source for pasmo and z80asm: a comment line naming the source\n"
         "      file, layout and frame count; a label per frame (NAME for a single frame; NAME_0, NAME_1,\n"
         "      ... for several), each followed by its bytes as db lines of 16 bytes in hexadecimal; after\n"
         "      several frames, a table NAME_frames of dw entries pointing at each frame label, in order.\n"
         "  .h    C source for gcc and SDCC with an include guard: #define NAME_FRAMES n,\n"
         "      #define NAME_FRAME_SIZE s, and const unsigned char NAME[NAME_FRAME_SIZE] for one frame or\n"
         "      const unsigned char NAME[NAME_FRAMES][NAME_FRAME_SIZE] for several, the bytes in\n"
         "      hexadecimal, 16 a line. It defines the array: include it in one C file of the program.\n"
         "  .c    the same without the include guard, to compile on its own (other files declare the\n"
         "      array extern).\n"
         "  .bin  the layout's bytes, frame after frame, nothing else.\n"
         "Assembler source and C must fit the Z80's 65536 bytes (the frames, and the dw table); more\n"
         "frames are an error. NAME is --label, else OUTPUT's base name without its extension, with every\n"
         "character that is not a letter, digit or underscore replaced by _ and a leading digit prefixed\n"
         "by _; a name the assemblers or C compilers reserve (ld, hl, db, int, ...) gets a _ appended.\n"
         "OUTPUT is written complete or not at all.",
         {{"--layout",
           "LAYOUT",
           {"packed", "packed-high", "bytes", "screen", "linear", "bitmap", "attributes"},
           "for chunk data:\n"
           "        packed (the default): the .chk order, 32 bytes a row, two cells a byte, the left\n"
           "          cell in the low nibble\n"
           "        packed-high: the same with the left cell in the high nibble\n"
           "        bytes: one level (0-15) a byte, 64 a row, 48 rows: 3072 bytes a frame\n"
           "      for screen data:\n"
           "        screen (the default): the 6912 bytes as in the .scr file\n"
           "        linear: the 192 bitmap lines top to bottom (32 bytes each, in display order, not the\n"
           "          Spectrum's interleaved order), then the 768 attributes\n"
           "        bitmap: the 6144 bitmap bytes in the screen's own order\n"
           "        attributes: the 768 attributes\n"
           "      A layout of the other kind is a usage error."},
          {"--label", "NAME", {}, "the name of the labels, array and macros: a C and assembler identifier"}},
         {"INPUT", "OUTPUT"},
         false,
         validateExport,
         runExport},
    };
}

}  // namespace

const std::vector<CommandSpec>& commandTable() {
    static const std::vector<CommandSpec> table = buildTable();
    return table;
}

const CommandSpec* findCommand(const std::string& name) {
    for (const CommandSpec& command : commandTable())
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace blokaro::cli
