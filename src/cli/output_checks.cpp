/*
 * Decides, before a command writes, whether its output path may be used, and words the refusal if
 * not. Each check returns an empty Result to allow the write or a usage error to stop it, and none
 * of them changes a file. Files are compared by device and inode rather than by name, so a link to
 * an input is still seen as that input. For an existing output, the content is first classified,
 * then held against what the command writes, and a mismatch ends in an error unless force is
 * given.
 */
#include "cli/output_checks.h"

#include <sys/stat.h>

#include <filesystem>

#include "cli/diagnostics.h"
#include "file_system/file_prefix.h"
#include "file_system/path_parts.h"
#include "image/image_decoder.h"
#include "model/chunk.h"
#include "model/screen.h"
#include "program/program_recognition.h"
#include "spectrum_readers/plus3dos_screen_file.h"
#include "spectrum_readers/spectrum_formats.h"
#include "spectrum_readers/spectrum_input.h"

namespace blokaro::cli {

namespace {

// stat follows links, so a symbolic link and its target, or two hard links, give the same text. A
// missing path, a directory, a device or a FIFO gives nothing. The "file " prefix keeps an
// identity from ever equalling a "path " destination.
std::optional<std::string> regularFileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace

std::string sameFileText(const std::string& output, const std::string& input) {
    return "OUTPUT '" + printableName(output) + "' is the input '" + printableName(input) + "'; it would be destroyed";
}

// Two paths that are not regular files both give "", so a caller must rule out the empty text
// before taking equal results for one file.
std::string inputIdentity(const std::string& path) { return regularFileIdentity(path).value_or(""); }

std::string outputDestination(const std::string& path) {
    std::string followed;
    // A loop or an unreadable link fails the save itself; it destroys nothing.
    if (!followFinalLinks(path, followed)) return "path " + path;
    // An existing file is known by its inode, so two hard links to it count as one destination
    // though their paths differ.
    if (const auto identity = regularFileIdentity(followed)) return *identity;
    struct stat info {};
    if (::stat(followed.c_str(), &info) == 0) return {};
    // Nothing exists here yet, so the path itself must serve for comparison. Resolving the part
    // that exists and normalising the rest makes "./new.scr" and "new.scr" the same text; on an
    // error the path is used as it stands.
    std::error_code error;
    const auto absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(followed, error), error);
    return "path " + (error ? followed : absolute.string());
}

Result<void> sameFileProblem(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    for (const std::string& output : outputs) {
        const auto written = regularFileIdentity(output);
        // An output that does not exist yet, or is not a regular file, cannot be an input by this
        // test.
        if (!written) continue;
        for (const std::string& input : inputs)
            if (regularFileIdentity(input) == written) return usageError(sameFileText(output, input));
    }
    return {};
}

Result<void> outputKindProblem(const std::string& output, PictureKind writes) {
    const std::string extension = lowerCase(extensionOf(output));
    const bool picture = isImageExtension(extension);
    const bool otherKind =
        (writes == PictureKind::Chunk && extension == "scr") || (writes == PictureKind::Screen && extension == "chk");
    // The names the tape and snapshot readers know: these commands read them but never write them.
    const bool spectrum = isSpectrumExtension(extension);
    // An extension outside these groups passes: "a.bin" is accepted for either picture, while
    // "a.CHK" is refused when a screen is written.
    if (!picture && !otherKind && !spectrum) return {};
    return usageError("OUTPUT '" + printableName(output) + "' is named for another kind of file (." +
                      extensionOf(output) + "); this writes " +
                      (writes == PictureKind::Chunk ? "a 1536-byte chunk picture" : "a 6912-byte screen"));
}

namespace {

// What an existing output holds, told as the commands would read it.
struct ExistingContent {
    // None means no regular file at the path, Other a regular file that no rule recognised; both
    // may be replaced freely.
    enum class Kind { None, Other, ChunkPicture, Screen, Image, Spectrum };
    Kind kind = Kind::None;
    bool bySize = false;  // a bare picture, known by its size alone
    ImageKind image = ImageKind::Png;
    SpectrumFormat format = SpectrumFormat::Tap;
    bool byProgram = false;  // a tape or snapshot that program wrote
};

// The tests run from the most telling to the least, and the first match wins, so their order
// decides the kind of a file that fits several.
ExistingContent existingContent(const std::string& path) {
    using Kind = ExistingContent::Kind;
    ExistingContent content;
    const auto size = regularFileSize(path);
    if (!size) return content;  // nothing there, or written in place (a device, a FIFO)
    content.kind = Kind::Other;
    if (isPlus3DosScreenFile(path)) {
        content.kind = Kind::Spectrum;
        content.format = SpectrumFormat::Plus3Dos;
        return content;
    }
    // A picture's signature first: a PNG named .chk is a PNG. Then the
    // picture rules, which the readers go by, so that a chunk picture whose
    // first bytes fit a tape or snapshot is still the picture.
    std::uint8_t signature[SignatureSize] = {};
    const auto count = readFilePrefixCount(path, signature, sizeof signature, SlowFileReads::TakeWhatIsThere);
    // Just the bytes that arrived are examined, and a failed read counts as no signature, leaving
    // the name and size to decide.
    if (const auto image = count ? recogniseImage(signature, count.value()) : std::nullopt) {
        content.kind = Kind::Image;
        content.image = *image;
        return content;
    }
    const std::string extension = lowerCase(extensionOf(path));
    if (extension == "chk" || extension == "scr") {
        // bySize stays false for a named picture, so raw bytes may replace a 1536-byte "a.bin" but
        // not a 1536-byte "a.chk".
        content.kind = extension == "chk" ? Kind::ChunkPicture : Kind::Screen;
        return content;
    }
    if (*size == ChunkImageSize || *size == ScreenImageSize) {
        content.kind = *size == ChunkImageSize ? Kind::ChunkPicture : Kind::Screen;
        content.bySize = true;
        return content;
    }
    const Result<SpectrumInput> read = readSpectrumInput(path, SlowFileReads::TakeWhatIsThere);
    if (read && read.value().spectrum) {
        content.kind = Kind::Spectrum;
        content.format = read.value().spectrum->format;
        // Program recognition needs the whole file in hand, so one that goes on past the bytes
        // read is not counted as a program's.
        content.byProgram = classOf(content.format) != SpectrumFileClass::Plus3Dos && !read.value().longer &&
                            isProgramFile(read.value().start.data(), read.value().start.size());
    }
    return content;
}

std::string contentWords(const ExistingContent& content) {
    using Kind = ExistingContent::Kind;
    switch (content.kind) {
    case Kind::ChunkPicture:
        return "a chunk picture";
    case Kind::Screen:
        return "a screen";
    case Kind::Image:
        return std::string("a ") + imageKindName(content.image) + " picture";
    case Kind::Spectrum:
        return std::string("a ") + spectrumFormatName(content.format);
    case Kind::None:
    case Kind::Other:
        break;
    }
    return "a file";
}

std::string writtenWords(const Written& written) {
    switch (written.kind) {
    case Written::Kind::ChunkPictures:
        return "chunk pictures";
    case Written::Kind::Screens:
        return "screens";
    case Written::Kind::Image:
        return std::string("a ") + imageKindName(written.image) + " picture";
    case Written::Kind::Text:
        return "assembler or C source";
    case Written::Kind::RawBytes:
        return "raw bytes";
    case Written::Kind::Program:
        return "a program's tape or snapshot";
    }
    return "another kind";
}

// Text has no case of its own, so it replaces no recognised kind without force. Images must match
// in format too: a PNG does not replace a JPEG.
bool mayReplace(const Written& written, const ExistingContent& content) {
    using Kind = ExistingContent::Kind;
    switch (content.kind) {
    case Kind::None:
    case Kind::Other:
        return true;
    case Kind::ChunkPicture:
        return written.kind == Written::Kind::ChunkPictures ||
               (written.kind == Written::Kind::RawBytes && content.bySize);
    case Kind::Screen:
        return written.kind == Written::Kind::Screens || (written.kind == Written::Kind::RawBytes && content.bySize);
    case Kind::Image:
        return written.kind == Written::Kind::Image && written.image == content.image;
    case Kind::Spectrum:
        return written.kind == Written::Kind::Program && content.byProgram;
    }
    return false;
}

}  // namespace

Result<void> replacementProblem(const std::string& output, const Written& written,
                                const std::vector<std::string>& inputs, bool force) {
    const ExistingContent content = existingContent(output);
    if (mayReplace(written, content)) return {};
    const std::string identity = inputIdentity(output);
    // This comes before force is consulted, so force cannot unlock an input. It is reached just
    // for a mismatched kind; sameFileProblem compares the files whatever their kind.
    for (const std::string& input : inputs)
        if (!identity.empty() && inputIdentity(input) == identity) return usageError(sameFileText(output, input));
    if (force) return {};
    const std::string kind = contentWords(content);
    // Both sides are tapes or snapshots here, so the general wording below would not show what
    // differs.
    if (content.kind == ExistingContent::Kind::Spectrum && written.kind == Written::Kind::Program)
        return usageError("OUTPUT '" + printableName(output) + "' is " + kind +
                          " that program did not write; give --force to replace it");
    return usageError("OUTPUT '" + printableName(output) + "' is " + kind + " and this writes " +
                      writtenWords(written) + "; give --force to replace it");
}

// Only the last path component matters: "out/pic" passes, while "out/" would leave files named
// just ".dat" and ".atr".
Result<void> splitNameProblem(const std::string& name) {
    const std::string last = nameOf(name);
    if (last.empty() || last == "." || last == "..")
        return usageError("NAME must end in a file name, to which .dat and .atr are added: '" + printableName(name) +
                          "'");
    return {};
}

}  // namespace blokaro::cli
