/*
 * Builds the table of the program's commands and answers questions about it: which entry a name
 * picks, and which files an invocation reads and writes. buildTable joins fixed help text with
 * texts computed from limits, layouts, dithers and player addresses defined elsewhere, so those
 * parts of the help follow the code. commandTable builds the table on the first call and hands out
 * the same one afterwards. The small functions before it are hooks that the entries point at;
 * where an entry names no hook, inputsOf and outputsOf go by the position of the operands, which
 * must have been checked by then.
 */
#include "cli/command_table.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <sstream>

#include "cli/batch.h"
#include "cli/clip_inputs.h"
#include "cli/commands.h"
#include "cli/import_outputs.h"
#include "cli/picture_io.h"
#include "codedata/data_layouts.h"
#include "codedata/data_writers.h"
#include "export/raster_export.h"
#include "file_system/picture_file_rules.h"
#include "image/image_decoder.h"
#include "levels/levels.h"
#include "levels/tone_curve.h"
#include "model/screen.h"
#include "program/program_image.h"
#include "spectrum_readers/spectrum_formats.h"
#include "spectrum_readers/tape_blocks.h"
#include "video/clip_protocol.h"
#include "z80/chunk_player_128_code.h"
#include "z80/chunk_player_code.h"

namespace blokaro::cli {

// Eight commands share this entry. import writes a --force of its own under the same name, with a
// text that covers existing pictures as well. The nullptr stands where other options name their
// value, so --force takes none. The text breaks its own lines, and each continuation line opens
// with six spaces.
const OptionSpec ForceOption{
    "--force",
    nullptr,
    {},
    "replace an existing OUTPUT of another kind (a picture, tape, snapshot or +3DOS file by\n"
    "      its content); without it, such an OUTPUT is refused and kept. An OUTPUT that is also\n"
    "      an INPUT is always refused"};

namespace {

// Only to-screen takes this entry; preview, import and program each describe a --colours-from of
// their own, as the colours go to something different there. The spelling has to be the same in
// all four: inputsOf looks the option up by this exact name to count SCREEN among the files read,
// and an option spelt otherwise would leave that file out.
const OptionSpec ColoursFrom{"--colours-from",
                             "SCREEN",
                             {},
                             "take the attribute colours from the screen file SCREEN (read as Picture > \"Open..\" "
                             "reads it), as with \"Take Colors from attributes\" ticked"};

// Both of split's outputs come from its second operand: NAME "pic" gives pic.dat and pic.atr, in
// that order. Without this hook outputsOf would answer the bare "pic", which is neither of the
// two. The extensions are appended, not exchanged, so "pic.scr" gives pic.scr.dat.
std::vector<std::string> splitOutputs(const Arguments& arguments) {
    // With fewer than two operands at() throws std::out_of_range, so the count has to be checked
    // before the hook is called.
    const std::string& name = arguments.operands.at(1);
    return {name + ".dat", name + ".atr"};
}

// split and list use this. For split it names INPUT and leaves NAME out. For list it is what makes
// FILE an input at all: the fallback in inputsOf takes every operand but the last, and list has
// just the one.
std::vector<std::string> firstOperand(const Arguments& arguments) { return {arguments.operands.at(0)}; }

// For gif, whose operands are all INPUTs: a.scr b.scr gives both, where the fallback in inputsOf
// would drop b.scr as if it were the file to write.
std::vector<std::string> allOperands(const Arguments& arguments) { return arguments.operands; }

// list writes nothing.
std::vector<std::string> noFiles(const Arguments&) { return {}; }

// One GIF name for each INPUT, in the order given, so the two lists match by position.
// gifOutputFor is also the batchOutput of the same command, which keeps these names equal to those
// of the batch form. An INPUT given twice puts its output name in the list twice; nothing here
// merges them.
std::vector<std::string> gifOutputs(const Arguments& arguments) {
    std::vector<std::string> outputs;
    // The arguments go along because an option can change the name: pic.scr gives pic.gif beside
    // it, or DIR/pic.gif with --output-dir.
    for (const std::string& input : arguments.operands) outputs.push_back(gifOutputFor(arguments, input));
    return outputs;
}

// The frame layouts of the table, then "patterns", which takes no INPUT.
std::vector<const char*> layoutChoices() {
    // The values listed for --layout. They come from the same AllDataLayouts and layoutName that
    // layoutHelp prints, so a layout added there turns up in both. "patterns" is not a DataLayout:
    // it is written by hand here and again in the closing text of layoutHelp, and the two
    // spellings have to stay the same.
    std::vector<const char*> names;
    for (const DataLayout layout : AllDataLayouts) names.push_back(layoutName(layout));
    names.push_back("patterns");
    return names;
}

// Each kind's layouts under its heading, the default first as the table has it;
// the completion reads the names back from these lines.
const char* layoutHelp() {
    // Built on the first call and kept until the program ends, because only a pointer into it is
    // returned; a plain local string would be gone by then. The language runs this initialisation
    // once, even when several threads arrive together.
    static const std::string help = [] {
        std::string text;
        // One pass over the layouts for each kind, chunk data before screen data, so
        // AllDataLayouts may hold the kinds mixed: a pass skips the other kind and keeps the
        // table's order among its own. A further DataKind would need a place in this list and a
        // heading below, where anything but Chunk gets the screen heading.
        for (const DataKind kind : {DataKind::Chunk, DataKind::Screen}) {
            // The first heading opens the text and has no indent. The second comes after finished
            // lines, so it brings the six spaces of a continuation line itself.
            text += kind == DataKind::Chunk ? "for chunk data:\n" : "      for screen data:\n";
            for (const DataLayout layout : AllDataLayouts) {
                if (layoutKind(layout) != kind) continue;
                // A line is eight spaces, the name, " (the default)" where it applies, then a
                // colon and the description. As the names are read back from this shape, a change
                // to the indent, the order of the pieces or the colon has to be matched in the
                // completion. std::string stands around the first piece because two C strings
                // cannot be joined with +.
                text += std::string("        ") + layoutName(layout) +
                        (layout == defaultLayout(kind) ? " (the default)" : "") + ": " + layoutDescription(layout) +
                        "\n";
            }
        }
        // Added after the loops because patterns belongs to neither kind and is not in
        // AllDataLayouts.
        return text +
               "      A layout of the other kind is a usage error.\n"
               "      patterns: no INPUT; the dither pattern tables (see above)";
    }();
    return help.c_str();
}

// These five have the signature of the table's writes hook, which passes the arguments and one
// output name. They ignore both, as their commands write one kind of file whatever it is called.
// An ImageKind follows only where the kind is Image. A command whose OUTPUT extension picks the
// format needs a function that looks at the name, as the three further down do.
Written writesChunks(const Arguments&, const std::string&) { return {Written::Kind::ChunkPictures}; }
Written writesScreens(const Arguments&, const std::string&) { return {Written::Kind::Screens}; }
// Used by split, with the same answer for its .dat and its .atr.
Written writesRawBytes(const Arguments&, const std::string&) { return {Written::Kind::RawBytes}; }
// Tapes and snapshots count as one kind here, so a .tap and a .z80 get the same answer.
Written writesProgram(const Arguments&, const std::string&) { return {Written::Kind::Program}; }
Written writesGif(const Arguments&, const std::string&) { return {Written::Kind::Image, ImageKind::Gif}; }

// Maps the format a raster export uses to the kind that Written carries, one for one. The switch
// has no default, so a compiler that checks switches over enums can point out a RasterFormat added
// without a case. The Png case leaves by break and shares the return at the end, which gives the
// function a value on every path.
ImageKind imageKindOf(RasterFormat format) {
    switch (format) {
    case RasterFormat::Bmp:
        return ImageKind::Bmp;
    case RasterFormat::Jpeg:
        return ImageKind::Jpeg;
    case RasterFormat::Png:
        break;
    }
    return ImageKind::Png;
}

// The format is read from the output's own name, not from --format, so the same code answers for a
// single OUTPUT and for each DIR/NAME.FORMAT of a batch. A name that gives no format counts as
// PNG: the hook returns a plain Written and has no way to report an error.
Written writesPreview(const Arguments&, const std::string& output) {
    return {Written::Kind::Image, imageKindOf(rasterFormatForName(output).value_or(RasterFormat::Png))};
}

Written writesImport(const Arguments&, const std::string& output) {
    // Chunk stands in for a name that importOutputFor has no answer for, so that the hook returns
    // a kind in any case. --as plays no part, as the arguments are not looked at: the name alone
    // decides, and film.scr gives Screens with --as=chunk and with --as=screen.
    const ImportOutput written = importOutputFor(output).value_or(ImportOutput{ImportOutputKind::Chunk});
    switch (written.kind) {
    case ImportOutputKind::Chunk:
        return {Written::Kind::ChunkPictures};
    case ImportOutputKind::Screen:
        return {Written::Kind::Screens};
    case ImportOutputKind::Raster:
        // The one case that reads written.format, so a .png and a .bmp leave here as different
        // image kinds. GIF is an output kind of its own, because imageKindOf has no case for it.
        return {Written::Kind::Image, imageKindOf(written.format)};
    case ImportOutputKind::Gif:
        break;
    }
    // Reached by the Gif case through its break. Standing after the switch, it also gives the
    // function a value on every path.
    return {Written::Kind::Image, ImageKind::Gif};
}

// Source text, or the bytes of .bin and .zx0.
Written writesExport(const Arguments&, const std::string& output) {
    // The result may hold nothing. An empty optional equals neither of the two values below, so a
    // name without a data kind falls to Text with no test of its own, together with the assembler
    // and C extensions. film.zx0 gives RawBytes and film.asm gives Text.
    const auto kind = dataOutputForExtension(extensionOf(output));
    const bool raw = kind == DataOutput::Binary || kind == DataOutput::Zx0Stream;
    return {raw ? Written::Kind::RawBytes : Written::Kind::Text};
}

// A text made once for the table, which holds C strings; the strings never move.
const char* lasting(std::string text) {
    // A deque leaves its elements in place when one is added at the end. A vector would move them
    // as it grows, and since a short string such as "48" usually keeps its characters inside the
    // object, pointers handed out earlier would go stale. Use this for text put together at run
    // time: + makes a temporary that ends with its expression, while the table keeps the bare
    // pointer. A string literal needs none of this.
    static std::deque<std::string> texts;
    // Each call adds a string and none is removed, so this belongs to building the table, which
    // happens once. The deque has no lock of its own; the guard around the table's initialisation
    // is what keeps two threads from adding at the same time.
    return texts.emplace_back(std::move(text)).c_str();
}

// One wide type takes frame counts, byte sizes and addresses alike, so the help texts need no
// casts. It is unsigned: a negative argument would come out as a huge number, so pass only counts,
// limits and addresses.
std::string number(std::uint64_t value) { return std::to_string(value); }

// "B800h": an address as Z80 assemblers write it.
std::string hexAddress(std::uint16_t address) {
    // A 16-bit address has at most four hexadecimal digits, so with the h and the closing null 6
    // of the 8 bytes are used.
    char text[8];
    // The zeros in front are kept: 64 gives "0040h" and 65535 gives "FFFFh". The cast hands %X the
    // unsigned int it expects, where the address alone would be promoted to int.
    std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(address));
    return text;
}

// As the texts write a decimal: "0.2", "5".
std::string decimal(double value) {
    // A stream in its default format prints up to six significant digits and no trailing zeros,
    // where std::to_string would turn 0.2 into "0.200000". A bound with more digits than that
    // would be rounded in the help: 0.1234567 shows as 0.123457.
    std::ostringstream text;
    text << value;
    return text.str();
}

namespace player = z80::chunk_player_code_symbols;
namespace player128 = z80::chunk_player_128_code_symbols;

// The decoders' budgets of image_decoder.h as import's help names them, with
// the sizes that reach each: a PNG's work counts a pixel and a quarter of its
// decoded bytes (1 for 8-bit grey, 8 for 16-bit RGBA), and a GIF's frame
// pixels each once and the canvas pixels they change once more.
std::string decoderLimits() {
    // Held in 64 bits, so the divisions by it below are done in 64 bits too.
    const std::uint64_t side = MaxImageSide;
    // Finds the side of the largest square of at most this many pixels by counting up, exact where
    // a floating-point root could round. For 10 it passes 1, 4 and 9, stops before 16 and gives 3.
    // The steps grow with the side, not with the pixels, and are taken only while the help is
    // built.
    const auto squareSide = [](std::uint64_t pixels) {
        std::uint64_t root = 0;
        while ((root + 1) * (root + 1) <= pixels) ++root;
        return root;
    };
    // A frame that covers and changes the whole canvas costs its area twice, hence the 2. At 320 x
    // 240 that is 76,800 pixels and a cost of 153,600; at 1200 x 1200 the cost is 2,880,000. The
    // division rounds down, so the help names whole frames that the budget covers.
    const auto framesOf = [](std::uint64_t width, std::uint64_t height) {
        return number(MaxAnimationWork / (2 * width * height));
    };
    // The two PNG sizes turn the work formula round. 8-bit grey costs 1 + 1/4 = 5/4 a pixel, so
    // 4/5 of the budget is the number of pixels; 16-bit RGBA costs 1 + 8/4 = 3, so it is a third.
    // Multiplying by 4 before dividing by 5 loses less to whole-number division. The shift by 20
    // turns bytes into MiB and drops any part of one. Line breaks are placed by hand, so a limit
    // with more digits makes its line longer.
    return "a picture of a side over " + number(side) + " pixels or of more than\n" + number(MaxPixelWork) +
           " pixels (" + number(side) + " x " + number(MaxPixelWork / side) +
           "; a PNG's pixels and a quarter of its decoded bytes together,\nas " + number(side) + " x " +
           number(MaxPixelWork * 4 / 5 / side) + " of 8-bit grey or " + number(squareSide(MaxPixelWork / 3)) + " x " +
           number(squareSide(MaxPixelWork / 3)) +
           " of 16-bit RGBA); a picture that must be held\nwhole (an interlaced PNG, a progressive JPEG, a GIF's "
           "canvas) in more than " +
           number(MaxPictureMemory >> 20) + " MiB; a GIF of\nmore than " + number(MaxGifFrames) +
           " frames, or whose frame pixels and the canvas pixels they change come to more\nthan " +
           number(MaxAnimationWork) + " in all (" + framesOf(320, 240) + " frames of 320 x 240, " +
           framesOf(1200, 1200) + " of 1200 x 1200).";
}

// --dither serves both imports, whose tables name the same dithers in the
// same order (the import tests hold them to it): the names of the chunk
// import's table, and those joined as the usage writes them.
std::vector<const char*> ditherNames() {
    // The pointers lead into the dither table itself, not to copies, so that table has to live as
    // long as the command table made from them. Its order is the order in which the usage shows
    // the choices.
    std::vector<const char*> names;
    for (const DitherMethod& method : ditherMethods()) names.push_back(method.name);
    return names;
}
// Puts a bar between the names, so three names give the form a|b|c; the test for an empty text
// keeps a bar from standing before the first. buildTable calls this twice, for import's synopsis
// and for the --dither option, and each call leaves a string of its own with lasting, so both
// pointers stay good.
const char* ditherChoices() {
    std::string text;
    for (const char* name : ditherNames()) text += (text.empty() ? "" : "|") + std::string(name);
    return lasting(text);
}

// Each entry holds a command's texts, options and operands and the functions that serve it. A hook
// left out keeps its default, which inputsOf and outputsOf test as nullptr. list has print in
// place of validate, run and writes. batchOutput and runOne come together, in to-chunk, to-screen,
// preview, gif and edit. A batchSynopsis on its own does not mean a batch form: export uses the
// field for its --layout=patterns form, which has no INPUT, and names operandsFor as well. Only
// edit sets mayRewriteInput, and only import has refuse.
std::vector<CommandSpec> buildTable() {
    // Designated initialisers must follow the order in which CommandSpec declares its members, so
    // a new field goes in its declared place. Text computed here passes through lasting, while
    // plain literals live as long as the program. A synopsis repeats by hand the options listed
    // under .options, and a batchSynopsis does so again, so a new option has to be added to each.
    // Numbers typed into the literals, such as the 1536 and 6912 bytes or the T-states, do not
    // follow the code and have to be changed along with it.
    return {
        {.name = "to-chunk",
         .synopsis = "to-chunk [--overflow=clamp|and] [--screen=N|all] INPUT OUTPUT",
         .summary = "convert a screen into a 1536-byte chunk picture",
         .details = "Reads the screen file INPUT as Picture > \"Open..\" does (its first 6912 bytes over the start-up\n"
                    "screen), converts it as \"Autoconvert from picture\" does, counting the ink pixels of every\n"
                    "4 x 4 block, and writes the 1536-byte chunk file OUTPUT. The batch form writes DIR/NAME.chk\n"
                    "for every INPUT named NAME.EXT. INPUT may also be a tape, snapshot or +3DOS file (see list);\n"
                    "with --screen=all each of its screens is one chunk frame of OUTPUT, back to back.",
         .options = {{"--overflow",
                      "MODE",
                      {"clamp", "and"},
                      "how a full block is stored: clamp = \"If overflow replace color to 15\" (the default),\n"
                      "      and = \"If overflow color AND 15\""},
                     ScreenOption,
                     ForceOption,
                     OutputDirOption,
                     JobsOption},
         .operands = {"INPUT", "OUTPUT"},
         .validate = validateToChunk,
         .run = runToChunk,
         .writes = writesChunks,
         .batchSynopsis = "to-chunk [--overflow=clamp|and] [--screen=N|all] --output-dir=DIR [--jobs=N] INPUT...",
         .batchOutput = chunkOutputFor,
         .runOne = convertToChunk},
        {.name = "to-screen",
         .synopsis = "to-screen [--colours-from=SCREEN] [--screen=N] [--frames=FIRST[-LAST]|all] INPUT OUTPUT",
         .summary = "expand a chunk picture into a 6912-byte screen",
         .details =
             "Reads the chunk file INPUT as Chunk > \"Open\" does (its first 1536 bytes over the start-up\n"
             "chunk picture) and writes the screen OUTPUT that \"Save chunk as\" > \"ZX Screen(*.scr)\" writes:\n"
             "the dither patterns of the levels, with every attribute 71 unless --colours-from is given.\n"
             "With --frames, INPUT is chunk frames back to back (a .chk as import writes it) and OUTPUT the\n"
             "screens of the frames named, back to back. An INPUT that is not a chunk picture by its name\n"
             "or size and is a picture (import reads it), tape, snapshot or +3DOS file (to-chunk --screen=N\n"
             "reads its screens) by its content is refused.\n"
             "The batch form writes DIR/NAME.scr for every INPUT named NAME.EXT.",
         .options = {ColoursFrom,
                     ColoursScreenOption,
                     {"--frames",
                      "FIRST[-LAST]|all",
                      {},
                      "frames FIRST to LAST of INPUT (0-based, inclusive; LAST defaults to FIRST), or all of them;\n"
                      "      without it the first 1536 bytes are the one picture"},
                     ForceOption,
                     OutputDirOption,
                     JobsOption},
         .operands = {"INPUT", "OUTPUT"},
         .validate = validateToScreen,
         .run = runToScreen,
         .writes = writesScreens,
         .batchSynopsis =
             "to-screen [--colours-from=SCREEN] [--screen=N] [--frames=FIRST[-LAST]|all] --output-dir=DIR [--jobs=N] "
             "INPUT...",
         .batchOutput = screenOutputFor,
         .runOne = convertToScreen},
        {.name = "preview",
         .synopsis = "preview [--black-white] [--colours-from=SCREEN] [--screen=N] INPUT OUTPUT",
         .summary = "write the preview of a screen or chunk picture as BMP, JPEG or PNG",
         .details = "INPUT is recognised as a file dropped on the window is: extension \"chk\" or 1536 bytes is a\n"
                    "chunk picture, else extension \"scr\" or 6912 bytes is a screen (extensions in any case).\n"
                    "A screen gives the screen preview (\"Picture color\"), a chunk picture the chunk preview\n"
                    "(white on black). OUTPUT's extension picks the format: .bmp, .jpg, .jpeg or .png, in any\n"
                    "case; the image is written as the save commands write it. An option for the other kind\n"
                    "of picture is ignored with a warning. The batch form writes DIR/NAME.FORMAT for every INPUT\n"
                    "named NAME.EXT. Any other INPUT that is a tape, snapshot or +3DOS file is a screen (see list).",
         .options = {{"--black-white", nullptr, {}, "screens: the \"Picture black-white\" preview"},
                     {"--colours-from",
                      "SCREEN",
                      {},
                      "chunk pictures: draw in the attribute colours of the screen file SCREEN"},
                     PreviewScreenOption,
                     ForceOption,
                     OutputDirOption,
                     {"--format",
                      "FORMAT",
                      {"bmp", "jpg", "png"},
                      "batch form: the format of every output, and its extension"},
                     JobsOption},
         .operands = {"INPUT", "OUTPUT"},
         .validate = validatePreview,
         .run = runPreview,
         .writes = writesPreview,
         .batchSynopsis =
             "preview [--black-white] [--colours-from=SCREEN] [--screen=N] --output-dir=DIR --format=bmp|jpg|png "
             "[--jobs=N] INPUT...",
         .batchOutput = previewOutputFor,
         .runOne = previewOne},
        {.name = "gif",
         .synopsis = "gif [--screen=N] INPUT...",
         .summary = "export screens as GIF images beside them, animated when a cell flashes",
         .details = "For each INPUT, the \"GIF+flash(*.gif)\" export: reads INPUT, else INPUT.scr, else INPUT.SCR,\n"
                    "and writes the GIF beside it (pic.scr gives pic.gif, PIC.SCR gives PIC.GIF, other names get\n"
                    ".gif appended): a still image, or a looping two-frame animation when any cell flashes.\n"
                    "Failures are reported on standard error and the other inputs are still exported.\n"
                    "With --output-dir the GIFs go into DIR instead (pic.scr gives DIR/pic.gif); --jobs alone\n"
                    "exports beside the inputs, N files at a time.\n"
                    "An INPUT that is not a screen by name or size must be one by content: a tape, snapshot or\n"
                    "+3DOS file (game.tzx gives game.tzx.gif), or exactly 6912 bytes; anything else is refused.",
         .options = {OneScreenOption, ForceOption, OutputDirOption, JobsOption},
         .operands = {"INPUT"},
         .lastOperandRepeats = true,
         .validate = validateGif,
         .run = runGif,
         .writes = writesGif,
         .batchSynopsis = "gif [--screen=N] [--output-dir=DIR] [--jobs=N] INPUT...",
         .batchOutput = gifOutputFor,
         .runOne = gifOne,
         .inputsOf = allOperands,
         .outputsOf = gifOutputs},
        {.name = "edit",
         .synopsis = "edit --invert|--swap-halves|--invert-data|--invert-all|--optimize [--screen=N|all] INPUT OUTPUT",
         .summary = "apply one of the window's edits and write the result",
         .details =
             "INPUT is recognised as a file dropped on the window is; the edit must suit its kind.\n"
             "OUTPUT is the edited picture, 1536 bytes for a chunk picture, 6912 for a screen. The batch\n"
             "form writes DIR/NAME.chk (chunk edits) or DIR/NAME.scr (screen edits) for every INPUT named NAME.EXT.\n"
             "A tape, snapshot or +3DOS file is a screen (see list); with --screen=all each of its screens\n"
             "is edited and OUTPUT holds them back to back. A .chk or .scr of several pictures is read the\n"
             "same way: --screen=N edits picture N, all every one. OUTPUT may be INPUT for such a bare file:\n"
             "the chosen pictures are edited and every other one, and any bytes after the last (a ULA+\n"
             "palette), are written back as they were. Over a tape, snapshot or +3DOS file it is refused.",
         .options =
             {{"--invert", nullptr, {}, "chunk pictures: \"Invert\", every level L becomes 15 - L"},
              {"--swap-halves", nullptr, {}, "chunk pictures: \"Swap L<>R\", the two cells of each byte trade places"},
              {"--invert-data", nullptr, {}, "screens: \"Invert data\", every pixel flips"},
              {"--invert-all", nullptr, {}, "screens: \"Invert data and attributes\""},
              {"--optimize", nullptr, {}, "screens: \"Optimize\", every cell's ink becomes its brighter colour"},
              ScreenOption,
              ForceOption,
              OutputDirOption,
              JobsOption},
         .operands = {"INPUT", "OUTPUT"},
         .validate = validateEdit,
         .run = runEdit,
         .writes = editWrites,
         .batchSynopsis =
             "edit --invert|--swap-halves|--invert-data|--invert-all|--optimize [--screen=N|all] --output-dir=DIR "
             "[--jobs=N] INPUT...",
         .batchOutput = editOutputFor,
         .runOne = editOne,
         .mayRewriteInput = true},
        {.name = "import",
         .synopsis =
             lasting(std::string("import [--as=chunk|screen] [--dither=") + ditherChoices() +
                     "] [--gamma=G] [--normalize] [--invert] [--fit=contain|cover|stretch] [--colours-from=SCREEN] "
                     "[--screen=N] [--report] [--delay=CS] [--force] [--fps=F] [--start=SECONDS] [--duration=SECONDS] "
                     "INPUT... OUTPUT"),
         .summary = lasting("convert " + imageFormatNames("and") +
                            " pictures and video clips, every frame of an animation, into chunk pictures"),
         .details =
             lasting("Each INPUT is " + imageFormatNames("or", "a ") +
                     ", or a video clip (MP4, MKV, WebM, AVI, MOV and\n"
                     "what else FFmpeg reads), told by its content, not its name; several INPUTs are frames in the\n"
                     "order given, and an animated GIF gives each of its frames as a web browser shows them. A\n"
                     "clip gives its first video stream that is not cover art (audio, subtitles and data are\n"
                     "ignored), each frame as a player shows it (its pixels' aspect and its rotation applied) and\n"
                     "by its own time, or with --fps the frame on show at each tick; a .gif shows each frame for\n"
                     "its time in the clip unless --delay is given. A clip is read by the helper blokaro-video,\n"
                     "installed beside blokaro-cli; a clip of more than " +
                     number(video::MaxClipFrames) +
                     " frames is refused.\n"
                     "A 256 x 192 picture gives each cell its 4 x 4 block of pixels, a 64 x 48 picture one pixel\n"
                     "a cell; any other size is first scaled to 256 x 192 by --fit, by area averaging in linear\n"
                     "light. A cell's brightness is the mean luminance of its pixels (sRGB\n"
                     "decoded to linear light, alpha over black, Y = 0.2126 R + 0.7152 G + 0.0722 B); it gets the\n"
                     "level whose share of lit pixels is nearest (0, then (L + 1)/16), a tie going to the lower.\n"
                     "Before the level choice the brightness b is stretched by --normalize, then raised by --gamma,\n"
                     "then inverted by --invert, in that order; without them b is used as it is.\n"
                     "OUTPUT's extension, in any case, picks what is written:\n"
                     "  .chk   every frame, 1536 bytes each, back to back\n"
                     "  .scr   every frame, 6912 bytes each, as \"Save chunk as\" > \"ZX Screen(*.scr)\" builds it\n"
                     "  .png, .bmp, .jpg, .jpeg   the chunk preview of the first frame, as the save commands write it\n"
                     "  .gif   the chunk previews of all frames as a looping animation (one frame: a still image)\n"
                     "OUTPUT is written only when every frame is: a damaged INPUT leaves it untouched.\n"
                     "Refused, with the limit named: " +
                     decoderLimits() +
                     "\n"
                     "With --as=screen each frame becomes a colour screen instead: every 8 x 8 cell gets the BRIGHT\n"
                     "bit, the two colours and the pixels that look nearest to the picture in CIELAB, every pair\n"
                     "of colours tried; FLASH is never set. .scr holds the screens, .png, .bmp, .jpg and .jpeg the\n"
                     "first screen's preview as \"Save picture as\" writes it, .gif the previews of all frames."),
         .options =
             {{"--as",
               "chunk|screen",
               {"chunk", "screen"},
               "chunk (the default): chunk pictures as above; screen: colour screens"},
              {"--dither", ditherChoices(), ditherNames(),
               "diffuse (the default) passes each cell's error on, Floyd-Steinberg style, 7/16 right,\n"
               "      3/16 below-left, 5/16 below, 1/16 below-right; ordered compares each cell with its\n"
               "      threshold in a fixed 8 x 8 pattern across the 64 x 48 cells, so a cell of an animation\n"
               "      whose source does not change keeps its level (and the frames pack better); none\n"
               "      gives each cell its nearest level. With --as=screen the same three for pixels: diffuse\n"
               "      in linear light, tried with every pair of colours; ordered an 8 x 8 pattern in each\n"
               "      character cell, which then depends on its own block only; none each pixel the\n"
               "      nearer of its cell's two colours"},
              {"--gamma",
               "G",
               {},
               lasting("raise each cell's brightness b to 1/G before the level choice, G from " + decimal(MinGamma) +
                       " to " + decimal(MaxGamma) +
                       " (default 1:\n"
                       "      unchanged); G above 1 lights dark areas, where the first lit level already lights 2 of\n"
                       "      16 pixels")},
              {"--normalize",
               nullptr,
               {},
               "stretch b so that the darkest cell of all frames becomes 0 and the brightest 1 (the inputs\n"
               "      are read twice, so they must be files, not pipes)"},
              {"--invert", nullptr, {}, "use 1 - brightness, for designs where ink is the dark colour"},
              {"--fit",
               "contain|cover|stretch",
               {"contain", "cover", "stretch"},
               "contain (the default): the whole picture, scaled uniformly, centred, the rest black;\n"
               "      cover: scaled uniformly to fill, centred, the overflow cropped;\n"
               "      stretch: each direction scaled on its own to fill"},
              {"--colours-from",
               "SCREEN",
               {},
               "the attributes of .scr frames and the colours of the previews, from the screen file\n"
               "      SCREEN; without it every attribute is 71, bright white ink on black paper"},
              ColoursScreenOption,
              {"--report", nullptr, {}, "--as=screen: print the mean colour error (CIE76) of each frame and of all"},
              {"--delay", "CS", {}, ".gif: hundredths of a second a frame, 1 to 65535 (default 4, 25 frames a second)"},
              FpsOption,
              StartOption,
              DurationOption,
              {"--force",
               nullptr,
               {},
               lasting("replace an existing OUTPUT that is a " + imageFormatNames("or") +
                       " picture (without it, such an\n"
                       "      OUTPUT is refused, as the last of a shell's glob of frames would be), or a file of\n"
                       "      another kind (a tape, snapshot or +3DOS file by its content); an OUTPUT that is also\n"
                       "      an INPUT is always refused")}},
         .operands = {"INPUT", "OUTPUT"},
         .lastOperandRepeats = true,
         .validate = validateImport,
         .run = runImport,
         .writes = writesImport,
         .refuse = refuseImportOutput},
        {.name = "split",
         .synopsis = "split [--screen=N] INPUT NAME",
         .summary = "write a screen's bitmap and attributes as NAME.dat and NAME.atr",
         .details = "\"Split data and attributes\": INPUT, recognised as a dropped file is, must be a screen.\n"
                    "NAME.dat gets its 6144 bitmap bytes in the screen's own line order, NAME.atr its 768\n"
                    "attributes. INPUT may be a tape, snapshot or +3DOS file (see list).",
         .options = {OneScreenOption, ForceOption},
         .operands = {"INPUT", "NAME"},
         .validate = validateSplit,
         .run = runSplit,
         .writes = writesRawBytes,
         .inputsOf = firstOperand,
         .outputsOf = splitOutputs},
        {.name = "export",
         .synopsis = "export [--layout=LAYOUT] [--label=NAME] [--pack=zx0|lz4|none] [--screen=N|all] "
                     "[--frames=FIRST[-LAST]|all] "
                     "INPUT OUTPUT",
         .summary = "write chunk or screen frames as assembler source, C or raw binary for Z80 code",
         .details = lasting(
             "INPUT is a chunk file or a screen file with one or more frames back to back. Extension \"chk\"\n"
             "is chunk frames, \"scr\" screen frames (in any case); otherwise a size that is a whole number of\n"
             "1536-byte frames is chunk data, else a whole number of 6912-byte frames is screen data. A size\n"
             "that is not a whole number of frames of its kind is an error. An INPUT not named .chk or .scr\n"
             "that is a tape, snapshot or +3DOS file (see list) gives screen frames: its first screen, the\n"
             "one --screen=N names, or all of them with --screen=all.\n"
             "OUTPUT's extension, in any case, picks what is written:\n"
             "  .asm, .inc, .s, .z80  assembler source for pasmo and z80asm: a comment line naming the source\n"
             "      file, layout and frame count; NAME_FRAMES: equ n and NAME_FRAME_SIZE: equ s; a label per\n"
             "      frame (NAME for a single frame; NAME_0, NAME_1,\n"
             "      ... for several), each followed by its bytes as db lines of 16 bytes in hexadecimal; after\n"
             "      several frames, a table NAME_frames of dw entries pointing at each frame label, in order.\n"
             "  .h    C source for gcc and SDCC with an include guard: #define NAME_FRAMES n,\n"
             "      #define NAME_FRAME_SIZE s, and const unsigned char NAME[NAME_FRAME_SIZE] for one frame or\n"
             "      const unsigned char NAME[NAME_FRAMES][NAME_FRAME_SIZE] for several, the bytes in\n"
             "      hexadecimal, 16 a line. It defines the array: include it in one C file of the program.\n"
             "  .c    the same without the include guard, to compile on its own (other files declare the\n"
             "      array extern).\n"
             "  .bin  the layout's bytes, frame after frame, nothing else.\n"
             "  .zx0  the layout's bytes of all the frames packed as one ZX0 stream (format version 2, as\n"
             "      the standard dzx0 decompressors read it); at most " +
             number(Z80AddressSpace) +
             " bytes unpacked.\n"
             "With --pack=zx0 each frame is packed as a ZX0 stream of its own (with --pack=lz4 as an LZ4\n"
             "block and its end mark, the stream unpack_lz4.asm reads): each frame label of assembler\n"
             "source holds its stream (so NAME_frames points at the packed frames), followed by NAME_sizes, a\n"
             "dw table of each stream's length in bytes (NAME_PACKED_SIZE: equ for a single frame); C gets\n"
             "#define NAME_PACKED_BYTES t, const unsigned char NAME[NAME_PACKED_BYTES] holding the streams\n"
             "back to back, and const unsigned short NAME_SIZES[NAME_FRAMES] and NAME_OFFSETS[NAME_FRAMES]\n"
             "with each stream's length and start in NAME (NAME_FRAME_SIZE stays the unpacked size); .bin gets\n"
             "the streams back to back (each ends with its end marker, where the next begins).\n"
             "Any other extension is a usage error. Assembler source and C must fit the Z80's " +
             number(Z80AddressSpace) +
             " bytes\n"
             "(the frames, packed or not, and the tables); more frames are an error. NAME is --label, else OUTPUT's "
             "base\n"
             "name without its extension, with every character that is not a letter, digit or underscore\n"
             "replaced by _ and a leading digit prefixed by _; a name the assemblers or C compilers reserve\n"
             "(ld, hl, db, int, main, ...) gets a _ appended, and leading underscores that C keeps for the\n"
             "compiler (__ or _ and a capital) are dropped. OUTPUT is written complete or not at all: when\n"
             "anything fails, an existing OUTPUT keeps its content.\n"
             "--layout=patterns takes no INPUT: it writes the 16 dither patterns as the tables drawing code\n"
             "reads, in the kind OUTPUT names (not .zx0): NAME_left and NAME_right, 64 bytes each, level-major:\n"
             "byte 4 L + k is pattern line k (0-3, top to bottom) of level L (0-15), its four pixels (bit 3\n"
             "leftmost) in the high nibble in NAME_left, for a byte's left cell, and in the low nibble in\n"
             "NAME_right, for its right cell; and NAME_pairs, 256 x 4 bytes, row-major: bytes 4 v to 4 v + 3\n"
             "are the screen bytes of pattern lines 0-3 for the packed byte v (its low nibble the left cell,\n"
             "as in a .chk file), so NAME_pairs[v][k] = NAME_left[4 (v & 15) + k] | NAME_right[4 (v >> 4) + k].\n"
             "Assembler gets NAME_left_SIZE, NAME_right_SIZE, NAME_pairs_SIZE as equ and C as #define; .bin\n"
             "holds NAME_left, NAME_right and NAME_pairs back to back (1152 bytes). NAME defaults to OUTPUT's\n"
             "base name, as for frames."),
         .options = {{"--layout", "LAYOUT", layoutChoices(), layoutHelp()},
                     {"--label",
                      "NAME",
                      {},
                      "the name of the labels, array and macros: a C and assembler identifier that\n"
                      "      neither reserves; anything else is a usage error"},
                     {"--pack",
                      "zx0|lz4|none",
                      {"zx0", "lz4", "none"},
                      "zx0: pack each frame with ZX0 (format version 2; the project's packer gives the\n"
                      "      reference optimal packer's streams), for unpack_zx0.asm; lz4: each frame as an LZ4 block\n"
                      "      followed by two zero bytes, for unpack_lz4.asm (about a third larger, unpacked in about\n"
                      "      half the time); none (the default): the bytes as they are. A .zx0 OUTPUT is always one\n"
                      "      ZX0 stream, and --pack=none or lz4 with it is a usage error"},
                     {"--frames",
                      "FIRST[-LAST]|all",
                      {},
                      "only frames FIRST to LAST (0-based, inclusive; LAST defaults to FIRST), or all of them (the\n"
                      "      default); a range past INPUT's frames is a usage error that names their count"},
                     ScreenOption,
                     ForceOption},
         .operands = {"INPUT", "OUTPUT"},
         .validate = validateExport,
         .run = runExport,
         .writes = writesExport,
         .batchSynopsis = "export --layout=patterns [--label=NAME] OUTPUT",
         .operandsFor = exportOperands},
        {.name = "program",
         .synopsis =
             "program [--machine=48|128] [--fps=N] [--strict] [--delta=on|off] [--colours-from=SCREEN] [--screen=N] "
             "[--border=0..7] [--pack=zx0|lz4|none] [--frames=FIRST[-LAST]|all] INPUT OUTPUT",
         .summary = "write chunk frames as a tape or snapshot that plays them on a 48K or 128K ZX Spectrum",
         .details = lasting(
             "INPUT is chunk frames, 1536 bytes each, back to back (a .chk as import writes it), of any\n"
             "number up to " +
             number(MaxChunkFramesBytes >> 20) +
             " MiB; anything that is not a whole number of them is an error. OUTPUT's\n"
             "extension, in any case, picks the file:\n"
             "  .tap  a tape: a BASIC program that starts itself (line 10), loads the frames as a CODE block\n"
             "      at " +
             number(player::player_frames) + ", the player as one at " + number(player::player_frames_end) +
             ", then with --colours-from the 768 attributes at\n      " + number(RamStart + ScreenBitmapSize) +
             ", and runs it (at " + number(player::play) +
             "): LOAD \"\" on a 48K Spectrum or in an emulator plays it.\n"
             "  .sna, .z80  a 48K snapshot (.z80 version 3) that starts playing when it is loaded.\n"
             "The player draws each frame into the screen bitmap through the dither patterns exactly as\n"
             "to-screen expands it, with every attribute 71 unless --colours-from is given, and shows the\n"
             "frames in order, looping for ever, each exactly the same number of TV frames after the one\n"
             "before (50 a second: --fps=25 is every 2nd, 16.7 every 3rd). Each frame is stored in the\n"
             "smallest form that the player draws in time, counted from the player's own instructions on a\n"
             "contended 48K: raw (" +
             number(rawRecordBytes()) + " bytes, about 150,000 T-states; " + number(rawFrameCapacity()) +
             " fit), a thread of routines\n(" + number(wholeThreadRecordBytes()) +
             " bytes, about 120,000: the form that keeps 25 a second; " + number(wholeThreadCapacity()) +
             " fit), or only the bytes\n"
             "that changed from the frame before (6 bytes and about 100 T-states a changed byte); packed\n"
             "where memory needs it, in ZX0 or, where ZX0's unpacking and the draw do not fit in the\n"
             "frame's time, in the faster LZ4. Where no form keeps --fps and fits in 48K, the frames play at\n"
             "the fastest steady rate that does, and a warning says so. The frames taken (all, or those\n"
             "--frames names) must fit in the machine's memory in their forms: frames that fit at no rate\n"
             "are an error that says how many of them fit, and nothing is written. OUTPUT is written\n"
             "complete or not at all.\n"
             "With --machine=128 the program is for a 128K: a .tap whose BASIC line (LOAD \"\" from 128\n"
             "BASIC) loads bank 5's screen, bank 5's frames at " +
             number(player::player_frames) + " and bank 2 at " + number(player128::player_frames) +
             " and runs the\n"
             "player's tape loader, which pages in and loads the other banks from headerless blocks with\n"
             "the ROM's tape routine; or a 128K snapshot (.sna with its eight banks and port 7FFD, .z80\n"
             "version 3 in 128K mode). Its player, vectors and stack lie in bank 2\n"
             "(code from " +
             number(player128::thread_set) + ", " + hexAddress(player128::thread_set) + "; started at " +
             number(player128::play) + "; the thread's routines below it at " + number(player128::player_routines) +
             " when\n"
             "used), the frames in bank 2 below them, banks 0, 1, 3, 4 and 6, bank 7 above its screen and\n"
             "bank 5 from " +
             number(Bank5FramesStart) + " (" + number(rawFrameCapacity128()) +
             " whole frames). Each frame is copied (or unpacked) from its bank and drawn\n"
             "into the screen not on show, which is shown at the next interrupt: no frame is ever seen half\n"
             "drawn. A frame is stored whole (copy and draw take three TV frames: 16.7 a second) or as the\n"
             "changes from the frame two before, which that screen holds (both screens hold the first\n"
             "frame at the start), packed where memory needs it as on the 48K (--pack); the player\n"
             "unpacks a packed frame from its bank into its buffer in place of the copy, at its turn."),
         .options =
             {{"--machine",
               "48|128",
               {"48", "128"},
               lasting("the Spectrum the program is for: 48 (the default; player at " +
                       number(player::player_frames_end) + ") or 128 (player in bank 2)")},
              {"--fps", "N", {}, "frames a second, 1 to 50, as a frame every round(50/N) TV frames (default 25)"},
              {"--strict", nullptr, {}, "refuse frames that cannot keep --fps, rather than play them slower"},
              {"--delta",
               "on|off",
               {"on", "off"},
               "on (the default): a frame may be stored as the changes from the frame before (on the\n"
               "      128K, from the frame two before), the loop back to the first as changes too; off:\n"
               "      every frame whole"},
              {"--colours-from",
               "SCREEN",
               {},
               "the attributes of the screen SCREEN (read as to-screen reads it: a screen file, or a\n"
               "      tape, snapshot or +3DOS file with --screen), instead of 71 everywhere"},
              ColoursScreenOption,
              {"--border", "0..7", {}, "the border colour (default 0, black)"},
              {"--pack",
               "zx0|lz4|none",
               {"zx0", "lz4", "none"},
               lasting(
                   "zx0: each frame packed as a ZX0 stream (format version 2) and unpacked by the player into "
                   "a\n      buffer before it is drawn (about 60-75 T-states a byte of a thread); lz4: each as an "
                   "LZ4\n      block, unpacked the same way at about 25-35 T-states a byte, for about a third "
                   "more\n      bytes; none: frames stored unpacked (" +
                   number(rawFrameCapacity()) + " raw frames fit, " + number(rawFrameCapacity128()) +
                   " whole ones on the\n      128K). The default, on either machine, packs only where the frames do "
                   "not fit unpacked,\n      each frame in ZX0, or in LZ4 where ZX0 cannot keep the rate")},
              {"--frames",
               "FIRST[-LAST]|all",
               {},
               "only frames FIRST to LAST (0-based, inclusive; LAST defaults to FIRST), or all of them (the\n"
               "      default)"},
              ForceOption},
         .operands = {"INPUT", "OUTPUT"},
         .validate = validateProgram,
         .run = runProgram,
         .writes = writesProgram},
        {.name = "list",
         .synopsis = "list FILE",
         .summary = "list the screens of a tape, snapshot or +3DOS file",
         .details =
             lasting("Prints one line for each screen FILE holds, numbered from 1 in file order as --screen\n"
                     "takes them: the number, a tab, where the screen is, and a tab and its name when the tape\n"
                     "gives one. The kind of FILE is told by its content, not its name:\n"
                     "  tapes (" +
                     readSpectrumExtensions(SpectrumFileClass::Tape, ".", ", ") +
                     "): every data block of exactly 6912 bytes (between its flag and\n"
                     "      checksum), \"block N\" with the blocks counted from 0 as tzxlist does; the name is that\n"
                     "      of a CODE header for 6912 bytes right before it (\"SCREEN$\")\n"
                     "  snapshots (" +
                     readSpectrumExtensions(SpectrumFileClass::Snapshot, ".", ", ") +
                     "): the display memory, \"page 5\"; a 128K snapshot showing its\n"
                     "      shadow screen gives \"page 7\" first and \"page 5\" second\n"
                     "  +3DOS files: the 6912 bytes after the 128-byte \"PLUS3DOS\" header, \"data\", when the\n"
                     "      header's checksum and lengths agree\n"
                     "A screen file (.scr, or 6912 bytes) is \"1, screen file\"; so is a file named .scr or of 6912\n"
                     "bytes whose first bytes happen to fit a snapshot's header (a version 1 Z80 snapshot is one\n"
                     "only when its whole memory unpacks). A file with no screen is an error, \"no screen in FILE\";\n"
                     "a damaged one is named with libspectrum's reason. Not read, and said so: sampled (WAV, CSW)\n"
                     "tapes, a TZX block of a kind libspectrum does not read (a CSW recording, a snapshot, a call\n"
                     "sequence, C64 data, emulation info), a tape of more than " +
                     number(MaxTapeBlocks) +
                     " blocks, and a 128K snapshot\n"
                     "that shows page 7 (bit 3 of port 0x7FFD) without holding it."),
         .options = {},
         .operands = {"FILE"},
         .inputsOf = firstOperand,
         .outputsOf = noFiles,
         .print = printList},
    };
}

}  // namespace

// The vector is const and never rebuilt, so the reference, and pointers to entries such as
// findCommand's, stay good until the program ends. import's entry reads FpsOption, StartOption and
// DurationOption, which are globals of another source file. The order in which the globals of
// different files are set up is not fixed, so make the first call after main has started, not from
// another global's initialiser.
const std::vector<CommandSpec>& commandTable() {
    static const std::vector<CommandSpec> table = buildTable();
    return table;
}

// The files an invocation reads. Without a hook the last operand is taken as the OUTPUT and those
// before it as inputs, in the order given, with the screen of --colours-from behind them: import
// --colours-from=c.scr a.png b.png out.chk gives a.png, b.png, c.scr. That fits the form that ends
// in an OUTPUT; where every operand is an INPUT, as in a batch, the last one would be left out.
std::vector<std::string> inputsOf(const CommandSpec& command, const Arguments& arguments) {
    // A hook answers alone and the --colours-from step below is skipped, so a command with both
    // would have to add SCREEN in its hook. The three commands that have one, gif, split and list,
    // take no such option.
    if (command.inputsOf != nullptr) return command.inputsOf(arguments);
    // Needs at least one operand, as end() - 1 on an empty list would point before its start. A
    // single operand gives no inputs, which suits export --layout=patterns OUTPUT.
    std::vector<std::string> inputs(arguments.operands.begin(), arguments.operands.end() - 1);
    // SCREEN is a file the command reads, though it is not an operand. Without this step a
    // comparison of inputs with outputs would miss an OUTPUT that is also the SCREEN.
    if (const auto colours = arguments.value("--colours-from")) inputs.push_back(*colours);
    return inputs;
}

// The files an invocation writes, named as the command will name them. The hooks cover the
// commands whose last operand is not itself the one file written: gif writes one for each INPUT,
// split writes two made from NAME, and list writes none, so its list is empty.
std::vector<std::string> outputsOf(const CommandSpec& command, const Arguments& arguments) {
    if (command.outputsOf != nullptr) return command.outputsOf(arguments);
    // back() needs an operand to be there, the same condition as in inputsOf, so check the operand
    // count before calling either.
    return {arguments.operands.back()};
}

// Compares whole names, case included, so "GIF" and "to" find nothing, and neither does an empty
// name. The pointer leads into the shared table: the caller does not own it and has to test it for
// nullptr before use. With ten entries a walk from the front is enough, and the first match wins,
// so a second entry under the same name would never be reached.
const CommandSpec* findCommand(const std::string& name) {
    for (const CommandSpec& command : commandTable())
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace blokaro::cli
