/*
 * Loads screens and chunk pictures for the commands, turning each failure into a reported message
 * plus an empty result. The name and size rules are asked first; a file they leave open is read
 * whole and recognised by its content, as a Spectrum file with screens or as plain bytes. Plain
 * bytes end in prefixOf, which lays them over a start-up picture and warns about a wrong length.
 * PictureInput carries the outcome of one such read from readPictureInput to screenFrom or
 * chunkFrom, so a pipe is not needed twice. The functions at the end check the --screen option and
 * turn it into the ScreenChoice that the loaders take, with the check meant to come first.
 */
#include "cli/picture_io.h"

#include <algorithm>
#include <cstdint>

#include "image/image_decoder.h"
#include "spectrum_readers/plus3dos_screen_file.h"
#include "spectrum_readers/spectrum_input.h"
#include "spectrum_words/spectrum_words.h"

namespace blokaro::cli {

namespace {

// A regular file says how long it is; a pipe only that it goes on.
std::string longWarning(std::optional<std::uint64_t> size, std::size_t expected) {
    const std::string wanted = std::to_string(expected);
    // A file of 7000 bytes where 6912 are wanted gives "7000 bytes, not 6912; only the first 6912
    // are used"; without a size it begins "more than 6912 bytes".
    const std::string length =
        size ? std::to_string(*size) + " bytes, not " + wanted : "more than " + wanted + " bytes";
    return length + "; only the first " + wanted + " are used";
}

// A size other than the format's still loads by the prefix rule, so it only
// earns a warning. A short read needs no second look at the file: what
// arrived is what it holds.
template <typename Picture>
Picture prefixOf(const std::string& path, Picture picture, const std::uint8_t* bytes, const FileStart& start,
                 const char* pictureName, Diagnostics& diagnostics) {
    // The smaller of the two bounds both sides of the copy: start.count may exceed the picture,
    // because loadChunkFile passes the count of everything it read.
    const std::size_t used = std::min(start.count, picture.size());
    std::copy(bytes, bytes + used, picture.begin());
    // The picture arrives filled, so what the file does not cover stays as it was: 6000 bytes over
    // a screen leave its last 912 untouched. A file of exactly the right length gets no warning.
    if (start.count < picture.size()) {
        diagnostics.warn(path, std::to_string(start.count) + " bytes, not " + std::to_string(picture.size()) +
                                   "; the rest of the " + pictureName + " keeps its start-up content");
    } else if (start.longer || start.count > picture.size()) {
        // The size is asked for again because start tells only that there is more, not how much.
        // For a pipe there is none, and longWarning words it without a number.
        diagnostics.warn(path, longWarning(regularFileSize(path), picture.size()));
    }
    return picture;
}

// The buffer is exactly one picture long, so a longer file shows up as start.longer from the probe
// and not as a larger count.
template <typename Picture>
std::optional<Picture> loadPrefix(const std::string& path, Picture picture, const char* pictureName,
                                  Diagnostics& diagnostics) {
    // A pipe or device is read to its end, or to one byte past what is used.
    std::vector<std::uint8_t> bytes(picture.size());
    const auto start = readInputStart(path, bytes.data(), bytes.size(), diagnostics);
    if (!start) return std::nullopt;
    return prefixOf(path, picture, bytes.data(), *start, pictureName, diagnostics);
}

// Shared by loadChunkFile, which has the format from its own read, and notChunkFramesProblem,
// which finds it in the bytes, so both refuse in the same words.
std::string notChunkPictureText(SpectrumFormat format) {
    return std::string("a ") + spectrumFormatName(format) +
           ", not a chunk picture; to-chunk --screen=N converts its screens (see list)";
}

// A file of the old kinds holds one screen.
bool choiceFitsOneScreen(const std::string& path, const ScreenChoice& choice, Diagnostics& diagnostics) {
    // "all" of a one-screen file is that one screen, so it passes like number 1; number 3 is
    // reported as past the last of 1.
    if (choice.all || choice.number == 1) return true;
    diagnostics.fail(path, noSuchScreen(static_cast<std::uint64_t>(choice.number), "screen file", 1));
    return false;
}

// A file the rules leave open, read whole: a SpectrumFile with its chosen
// screens, or any other file's first n bytes for the rules'
// prefix read, as a read of that many bytes would have left them.
struct SpectrumOrStart {
    // Tells which half of the struct is filled: screens when true, bytes and start when false.
    bool fromSpectrumFile = false;  // screens then holds a SpectrumFile's chosen screens
    std::vector<ScreenImage> screens;
    std::vector<std::uint8_t> bytes;  // else its first bytes
    FileStart start;
};

// Nothing after a failure, reported.
std::optional<SpectrumOrStart> readSpectrumOrStart(const std::string& path, const ScreenChoice& choice, std::size_t n,
                                                   Diagnostics& diagnostics) {
    Result<SpectrumInput> read = readSpectrumInput(path, SlowFileReads::WaitForData);
    if (!read) {
        diagnostics.failWith(path, read.failure());
        return std::nullopt;
    }
    // A reference into read, which therefore has to live until the function returns.
    SpectrumInput& input = read.value();
    SpectrumOrStart found;
    if (input.spectrum) {
        auto chosen = chosenSpectrumScreens(path, *input.spectrum, choice, diagnostics);
        if (!chosen) return std::nullopt;
        found.fromSpectrumFile = true;
        found.screens = std::move(*chosen);
        return found;
    }
    // The same refusal as in readInputStart, needed here because this path does not go through it.
    if (input.start.empty() && !input.longer) {
        diagnostics.fail(path, EmptyFile);
        return std::nullopt;
    }
    // With n 6912, a file of 7000 bytes gives count 6912 and longer true, just what a prefix read
    // with a probe reports. With n 0 no bytes are kept, which suits a caller that wants only the
    // screens.
    found.start.count = std::min(input.start.size(), n);
    found.start.longer = input.longer || input.start.size() > n;
    found.bytes.assign(input.start.begin(), input.start.begin() + static_cast<long>(found.start.count));
    return found;
}

}  // namespace

// An empty vector is a success meaning "use the first bytes", while nullopt is a reported failure;
// callers have to tell the two apart.
std::optional<std::vector<ScreenImage>> laterScreens(const std::string& path, const ScreenChoice& choice,
                                                     Diagnostics& diagnostics) {
    // The default choice is answered without touching the file.
    if (!choice.all && choice.number == 1) return std::vector<ScreenImage>{};
    const std::size_t count = screensInFile(path);
    if (choice.all && count <= 1) return std::vector<ScreenImage>{};
    // A pipe counts as one screen in screensInFile, so any higher number ends here, before an
    // attempt to read it again.
    if (!choice.all && static_cast<std::size_t>(choice.number) > count) {
        diagnostics.fail(path, noSuchScreen(static_cast<std::uint64_t>(choice.number), "screen file", count));
        return std::nullopt;
    }
    // Checked before the buffer is allocated. Dividing the limit, instead of multiplying the
    // count, keeps the comparison itself from overflowing.
    if (count > MaxSpectrumFileSize / ScreenImageSize) {
        diagnostics.fail(path, "more than " + std::to_string(MaxSpectrumFileSize) + " bytes; too long to read whole");
        return std::nullopt;
    }
    // Only whole screens are read: a file of 14000 bytes has count 2, so 13824 bytes are fetched
    // and the last 176 are left out without a warning.
    std::vector<std::uint8_t> bytes(count * ScreenImageSize);
    const Result<FileStart> read = readFileStart(path, bytes.data(), bytes.size(), SlowFileReads::WaitForData, false);
    if (!read) {
        diagnostics.failWith(path, read.failure());
        return std::nullopt;
    }
    // The count came from an earlier look at the size, and the file can have shrunk since; a
    // partly filled buffer would otherwise pass as black or broken screens.
    if (read.value().count < bytes.size()) {
        diagnostics.fail(path, "cut short while it was read");
        return std::nullopt;
    }
    std::vector<ScreenImage> screens;
    // "all" of 3 screens runs i over 0, 1 and 2; number 2 runs it over 1 alone. The subtraction
    // relies on numbers starting at 1.
    for (std::size_t i = choice.all ? 0 : static_cast<std::size_t>(choice.number - 1);
         i < (choice.all ? count : static_cast<std::size_t>(choice.number)); ++i) {
        ScreenImage screen = newScreenImage();
        std::copy_n(bytes.begin() + static_cast<long>(i * ScreenImageSize), ScreenImageSize, screen.begin());
        screens.push_back(screen);
    }
    return screens;
}

std::size_t screensInFile(const std::string& path) {
    const auto size = regularFileSize(path);
    // 6000 bytes divide to 0 and are raised to 1, 13824 give 2, and 20000 also give 2 because the
    // remainder is dropped. Anything without a regular size counts as 1.
    return size ? std::max<std::size_t>(1, static_cast<std::size_t>(*size / ScreenImageSize)) : 1;
}

std::optional<std::vector<ScreenImage>> chosenSpectrumScreens(const std::string& path, const SpectrumFile& file,
                                                              const ScreenChoice& choice, Diagnostics& diagnostics) {
    const Result<FileScreens>& screens = file.screens;
    // A file can be recognised by its format and still fail to give its screens, so file.screens
    // carries its own failure apart from the recognition.
    if (!screens) {
        diagnostics.failWith(path, screens.failure());
        return std::nullopt;
    }
    // Tested before chooseScreens, so a file without screens is reported as that and not as a
    // choice past the last one.
    if (screens.value().empty()) {
        diagnostics.failText("no screen in " + printableName(path));
        return std::nullopt;
    }
    Result<std::vector<ScreenImage>> chosen = chooseScreens(screens.value(), choice, file.format);
    if (!chosen) {
        diagnostics.failWith(path, chosen.failure());
        return std::nullopt;
    }
    return std::move(chosen.value());
}

// Returns the count and longer flag while the bytes go into the caller's buffer, which must hold
// at least n bytes. An n of 0 with probe false leads to the empty file refusal below, as
// loadChunkFrames uses it for a file of size 0.
std::optional<FileStart> readInputStart(const std::string& path, std::uint8_t* buffer, std::size_t n,
                                        Diagnostics& diagnostics, bool probe) {
    const Result<FileStart> start = readFileStart(path, buffer, n, SlowFileReads::WaitForData, probe);
    if (!start) {
        diagnostics.failWith(path, start.failure());
        return std::nullopt;
    }
    // The window loads an empty file as nothing over the start-up picture; a
    // command would write that picture as if it were the file's.
    if (start.value().count == 0 && !start.value().longer) {
        diagnostics.fail(path, EmptyFile);
        return std::nullopt;
    }
    return start.value();
}

void warnAboutLongFile(const std::string& path, std::size_t expected, const char* pictureName,
                       Diagnostics& diagnostics) {
    // Looks only at the size and reads nothing. A file of the expected length or shorter passes
    // silently.
    const auto size = regularFileSize(path);
    if (!size) {
        diagnostics.warn(path, std::string("not a regular file; read as the first bytes of a ") + pictureName);
    } else if (*size > expected) {
        diagnostics.warn(path, longWarning(size, expected));
    }
}

std::optional<std::vector<ScreenImage>> loadScreens(const std::string& path, Diagnostics& diagnostics,
                                                    const ScreenChoice& choice) {
    if (const PictureKind kind = pictureKindByRules(path); kind != PictureKind::Neither) {
        // Only a file the rules call a screen may hold several. One they call a chunk picture goes
        // on to the prefix read, so 1536 bytes land at the top of a start-up screen with the
        // short-file warning.
        if (kind == PictureKind::Screen) {
            auto later = laterScreens(path, choice, diagnostics);
            if (!later) return std::nullopt;
            // An empty answer means the first bytes serve, and loadPrefix then adds the length
            // warnings.
            if (!later->empty()) return later;
        }
        // Matters for chunk pictures: for a screen file laterScreens has already refused or
        // returned every choice that would fail here.
        if (!choiceFitsOneScreen(path, choice, diagnostics)) return std::nullopt;
        auto screen = loadPrefix(path, newScreenImage(), "screen", diagnostics);
        if (!screen) return std::nullopt;
        return std::vector<ScreenImage>{*screen};
    }
    auto found = readSpectrumOrStart(path, choice, ScreenImageSize, diagnostics);
    if (!found) return std::nullopt;
    if (found->fromSpectrumFile) return std::move(found->screens);
    // Asked only after the read, because until then the file could have been a tape with several
    // screens.
    if (!choiceFitsOneScreen(path, choice, diagnostics)) return std::nullopt;
    return std::vector<ScreenImage>{
        prefixOf(path, newScreenImage(), found->bytes.data(), found->start, "screen", diagnostics)};
}

std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics,
                                          const ScreenChoice& choice) {
    // "all" is dropped so that one screen is picked; front() below relies on loadScreens giving at
    // least one screen with each success.
    const auto screens = loadScreens(path, diagnostics, ScreenChoice{choice.number, false});
    if (!screens) return std::nullopt;
    return screens->front();
}

std::string notChunkFramesProblem(const std::uint8_t* bytes, std::size_t size) {
    // The signature is looked for in the first bytes only, cut to what is there for a short file,
    // while the Spectrum formats are judged from all of the bytes.
    if (const auto image = recogniseImage(bytes, std::min(size, SignatureSize)))
        return std::string("a ") + imageKindName(*image) +
               " picture, not a chunk picture; import converts pictures into chunk pictures";
    if (const auto format = recogniseSpectrumFile(bytes, size)) return notChunkPictureText(*format);
    return {};
}

std::optional<std::vector<ChunkImage>> loadChunkFrames(const std::string& path, const char* command,
                                                       Diagnostics& diagnostics) {
    const auto size = regularFileSize(path);
    // A file known to be too big is still opened, for just its first bytes, so that one that
    // cannot be read is reported with that reason before its length is.
    const bool huge = size && *size > MaxChunkFramesBytes;
    // A regular file gets a buffer of its own size. A pipe gets one byte more than the limit, so
    // that a count above MaxChunkFramesBytes proves it too long without a probe.
    std::vector<std::uint8_t> bytes(size && !huge ? static_cast<std::size_t>(*size) : MaxChunkFramesBytes + 1);
    if (huge) bytes.resize(SignatureSize);
    const auto start = readInputStart(path, bytes.data(), bytes.size(), diagnostics, false);
    if (!start) return std::nullopt;
    const std::size_t count = start->count;
    if (huge || count > MaxChunkFramesBytes) {
        diagnostics.fail(path,
                         "more than the " + std::to_string(MaxChunkFramesBytes) + " bytes that " + command + " reads");
        return std::nullopt;
    }
    // Frames are not filled up as a single chunk picture is: 3072 bytes are 2 frames, but 4000
    // leave 928 over and are refused.
    if (count == 0 || count % ChunkImageSize != 0) {
        // A picture, tape or snapshot is named, with the command that reads it.
        std::string problem = notChunkFramesProblem(bytes.data(), count);
        if (problem.empty())
            problem = count == 0 ? "empty: no chunk frames"
                                 : std::to_string(count) + " bytes, not a whole number of 1536-byte chunk frames";
        diagnostics.fail(path, problem);
        return std::nullopt;
    }
    std::vector<ChunkImage> frames(count / ChunkImageSize);
    for (std::size_t f = 0; f < frames.size(); ++f)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(f * ChunkImageSize), ChunkImageSize, frames[f].begin());
    return frames;
}

std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics) {
    // A chunk picture by its name or size is read by its first bytes, as Chunk > "Open" reads it.
    if (pictureKindByRules(path) != PictureKind::Neither)
        return loadPrefix(path, ChunkImage{}, "chunk picture", diagnostics);
    // Anything else is read whole (a pipe once, to its end): a picture, tape
    // or snapshot by its content is refused, any other file read by its first bytes.
    const Result<SpectrumInput> read = readSpectrumInput(path, SlowFileReads::WaitForData);
    if (!read) {
        diagnostics.failWith(path, read.failure());
        return std::nullopt;
    }
    const SpectrumInput& input = read.value();
    std::string problem;
    // The checks run from the most specific: a recognised format, then an empty file, then a
    // picture signature. An empty problem lets the bytes load.
    if (input.spectrum) {
        problem = notChunkPictureText(input.spectrum->format);
    } else if (input.start.empty() && !input.longer) {
        problem = EmptyFile;
    } else {
        problem = notChunkFramesProblem(input.start.data(), input.start.size());
    }
    if (!problem.empty()) {
        diagnostics.fail(path, problem);
        return std::nullopt;
    }
    FileStart start;
    // The count is not cut to 1536: for 3000 bytes prefixOf copies the first 1536 and sees from
    // the count that it has to warn.
    start.count = input.start.size();
    start.longer = input.longer;
    return prefixOf(path, ChunkImage{}, input.start.data(), start, "chunk picture", diagnostics);
}

std::optional<ScreenImage> loadColourScreen(const std::optional<std::string>& path, Diagnostics& diagnostics,
                                            const ScreenChoice& choice) {
    if (!path) return newScreenImage();
    // A chunk picture has no attributes to give.
    if (pictureKindByRules(*path) == PictureKind::Chunk) {
        diagnostics.fail(*path, "a chunk picture, not a screen: the colours are a screen's attributes");
        return std::nullopt;
    }
    return loadScreenFile(*path, diagnostics, choice);
}

// Three ways lead to a result: a pipe of unknown name is read once and judged by content, a known
// kind keeps its first bytes, and anything else is read again in search of screens.
std::optional<PictureInput> readPictureInput(const std::string& path, Diagnostics& diagnostics,
                                             const ScreenChoice& choice) {
    const std::string extension = extensionOf(path);
    const std::string kindByName = lowerCase(extension);
    // A pipe not named for either picture is read once, to its end: it may be a tape.
    if (kindByName != "chk" && kindByName != "scr" && !regularFileSize(path)) {
        auto found = readSpectrumOrStart(path, choice, ScreenImageSize, diagnostics);
        if (!found) return std::nullopt;
        PictureInput input;
        // Either screens or bytes is empty here, and fromSpectrumFile tells which; copying both
        // spares a case distinction.
        input.screens = std::move(found->screens);
        input.bytes = std::move(found->bytes);
        input.start = found->start;
        input.fromSpectrumFile = found->fromSpectrumFile;
        // Spectrum screens settle the kind. Otherwise the delivered length stands in for a file
        // size, but only if the data ended within the read: 1536 bytes that ended are a length,
        // the first 6912 of more are not.
        input.kind =
            input.fromSpectrumFile
                ? PictureKind::Screen
                : recognisePictureBy(
                      extension, input.start.longer ? std::nullopt : std::optional<std::uint64_t>{input.start.count});
        if (input.kind == PictureKind::Neither) {
            diagnostics.fail(path, NotAPicture);
            return std::nullopt;
        }
        return input;
    }
    // A chunk file by its name is read no further than a chunk picture.
    PictureInput input;
    // This limit matters for a pipe, whose surplus bytes would otherwise be consumed. The
    // extension is compared in lower case, so .CHK counts too.
    input.bytes.resize(lowerCase(extension) == "chk" ? ChunkImageSize : ScreenImageSize);
    const auto start = readInputStart(path, input.bytes.data(), input.bytes.size(), diagnostics);
    if (!start) return std::nullopt;
    input.start = *start;
    // Keeps bytes.size() equal to start.count, the number prefixOf copies by.
    input.bytes.resize(start->count);
    // A regular file is known by its size, as the window knows it; anything
    // else by the length it delivered, when it ended within the read.
    std::optional<std::uint64_t> size = regularFileSize(path);
    if (!size && !start->longer) size = start->count;
    // A +3DOS screen file is sent to the content read below even when its name or size would pass,
    // so its screen comes from the format reader and not from its raw first bytes.
    input.kind = isPlus3DosScreenFile(path) ? PictureKind::Neither : recognisePictureBy(extension, size);
    if (input.kind == PictureKind::Neither) {
        // Read again whole: a regular file can be. Its first bytes stay as read.
        auto found = readSpectrumOrStart(path, choice, 0, diagnostics);
        if (!found) return std::nullopt;
        if (!found->fromSpectrumFile) {
            diagnostics.fail(path, NotAPicture);
            return std::nullopt;
        }
        input.screens = std::move(found->screens);
        input.kind = PictureKind::Screen;
        input.fromSpectrumFile = true;
    } else if (input.kind == PictureKind::Screen) {
        // Opens the path a second time only for a regular file of several screens; for a pipe
        // named .scr it answers or refuses from the count of 1.
        auto later = laterScreens(path, choice, diagnostics);
        if (!later) return std::nullopt;
        input.screens = std::move(*later);
    }
    return input;
}

ScreenImage screenFrom(const PictureInput& input, const std::string& path, Diagnostics& diagnostics) {
    // Screens read earlier win over the raw bytes and come without length warnings. Only the first
    // is returned; a command that takes all of them has to use input.screens itself.
    if (!input.screens.empty()) return input.screens.front();
    return prefixOf(path, newScreenImage(), input.bytes.data(), input.start, "screen", diagnostics);
}

// Uses bytes and start alone, so it fits only an input whose kind is Chunk.
ChunkImage chunkFrom(const PictureInput& input, const std::string& path, Diagnostics& diagnostics) {
    return prefixOf(path, ChunkImage{}, input.bytes.data(), input.start, "chunk picture", diagnostics);
}

}  // namespace blokaro::cli

namespace blokaro::cli {

// One name, fitted to what each command reads with it.
const OptionSpec ScreenOption{
    "--screen",
    "N|all",
    {},
    "which screen of INPUT to read when it is a tape, snapshot or +3DOS file or holds\n"
    "      several, numbered from 1 in file order as list shows them (default 1); all: every\n"
    "      one, as frames back to back"};
const OptionSpec OneScreenOption{"--screen",
                                 "N",
                                 {},
                                 "which screen of INPUT to read when it is a tape, snapshot or +3DOS file or holds\n"
                                 "      several, numbered from 1 in file order as list shows them (default 1)"};
const OptionSpec PreviewScreenOption{
    "--screen",
    "N",
    {},
    "which screen of a tape, snapshot or +3DOS file to read (INPUT's, else that of\n"
    "      --colours-from), numbered from 1 in file order as list shows them (default 1)"};
const OptionSpec ColoursScreenOption{"--screen",
                                     "N",
                                     {},
                                     "which screen of --colours-from gives the colours when it is a tape, snapshot or\n"
                                     "      +3DOS file, numbered from 1 in file order as list shows them (default 1)"};

Result<void> validateColoursScreenOption(const Arguments& arguments) {
    // The value is checked first, so a malformed --screen is reported as such even when
    // --colours-from is missing too.
    BLOKARO_TRY(validateScreenOption(arguments, false));
    if (arguments.value(ScreenOption.name) && !arguments.value("--colours-from"))
        return usageError("--screen picks the screen of --colours-from, and there is no --colours-from");
    return {};
}

ScreenChoice screenChoiceOf(const Arguments& arguments) {
    const auto value = arguments.value(ScreenOption.name);
    if (!value) return {};
    // A value that does not parse silently becomes the default choice here, so
    // validateScreenOption has to run before this to report it.
    return parseScreenChoice(*value).value_or(ScreenChoice{});
}

Result<void> validateScreenOption(const Arguments& arguments, bool allowAll) {
    const auto value = arguments.value(ScreenOption.name);
    // A missing option is valid and stands for the first screen.
    if (!value) return {};
    const auto choice = parseScreenChoice(*value);
    if (!choice) return usageError("--screen must be a number from 1 or 'all': '" + printableName(*value) + "'");
    // "all" parses like any number, so commands that take one screen have to refuse it separately
    // through allowAll.
    if (choice->all && !allowAll)
        return usageError("--screen=all needs a command that takes several screens (to-chunk, edit, export)");
    return {};
}

}  // namespace blokaro::cli
