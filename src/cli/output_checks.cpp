/*
 * Turns paths into refusal texts, an empty string meaning no objection, so that a command can stop
 * before it writes over something it needs. Two paths count as one file when their device and
 * inode agree, however they are spelled or linked. The remaining checks go by the extension, by
 * the content of an existing output, or by the last part of a name. Nothing here writes or keeps
 * state, so an answer describes the disk just when it is asked.
 */
#include "cli/output_checks.h"

#include <sys/stat.h>

#include <filesystem>

#include "cli/diagnostics.h"
#include "files/path_parts.h"
#include "image/image_decoder.h"
#include "spectrum_files/spectrum_formats.h"
#include "spectrum_files/spectrum_input.h"

namespace blokaro::cli {

namespace {

std::optional<std::string> regularFileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace

std::string sameFileText(const std::string& output, const std::string& input) {
    return "OUTPUT '" + printableName(output) + "' is the input '" + printableName(input) + "'; it would be destroyed";
}

std::string inputIdentity(const std::string& path) { return regularFileIdentity(path).value_or(""); }

std::string outputDestination(const std::string& path) {
    std::string followed;
    // A loop or an unreadable link fails the save itself; it destroys nothing.
    if (!followFinalLinks(path, followed)) return "path " + path;
    // Identity comes before the path: two hard links to one file have different paths but must
    // give the same destination.
    if (const auto identity = regularFileIdentity(followed)) return *identity;
    struct stat info {};
    if (::stat(followed.c_str(), &info) == 0) return {};
    std::error_code error;
    // The file may not exist yet, so the existing part of its path is resolved and the rest
    // normalised: "a.chk" and "./a.chk" then compare equal.
    const auto absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(followed, error), error);
    return "path " + (error ? followed : absolute.string());
}

std::string sameFileProblem(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    for (const std::string& output : outputs) {
        const auto written = regularFileIdentity(output);
        // Two empty optionals compare equal, so without this skip a missing output would match a
        // missing input.
        if (!written) continue;
        for (const std::string& input : inputs)
            if (regularFileIdentity(input) == written) return sameFileText(output, input);
    }
    return {};
}

std::string outputKindProblem(const std::string& output, PictureKind writes) {
    const std::string extension = lowerCase(extensionOf(output));
    const bool picture = isImageExtension(extension);
    const bool otherKind =
        (writes == PictureKind::Chunk && extension == "scr") || (writes == PictureKind::Screen && extension == "chk");
    // The names the tape and snapshot readers know: these commands read them but never write them.
    const bool spectrum = extension == "tap" || extension == "tzx" || extension == "pzx" || extension == "csw" ||
                          extension == "wav" || extension == "sna" || extension == "z80" || extension == "szx";
    if (!picture && !otherKind && !spectrum) return {};
    return "OUTPUT '" + printableName(output) + "' is named for another kind of file (." + extensionOf(output) +
           "); this writes " + (writes == PictureKind::Chunk ? "a 1536-byte chunk picture" : "a 6912-byte screen");
}

std::string spectrumOutputProblem(const std::string& input, const std::string& output) {
    if (!regularFileSize(output)) return {};
    const Result<SpectrumInput> read = readSpectrumInput(output, SlowFileReads::TakeWhatIsThere);
    // An output that cannot be read raises no objection here.
    if (!read || read.value().outcome != SpectrumInput::Outcome::Spectrum) return {};
    const std::string identity = inputIdentity(input);
    // Empty identities would also compare equal, so an input that is not a regular file has to be
    // ruled out first.
    if (!identity.empty() && identity == inputIdentity(output)) return sameFileText(output, input);
    return "OUTPUT '" + printableName(output) + "' is a " + spectrumFormatName(read.value().format) +
           "; this would replace it with a bare picture";
}

std::string splitNameProblem(const std::string& name) {
    const std::string last = nameOf(name);
    // With "dir/" the added extension would become the whole name, "dir/.dat".
    if (last.empty() || last == "." || last == "..")
        return "NAME must end in a file name, to which .dat and .atr are added: '" + printableName(name) + "'";
    return {};
}

}  // namespace blokaro::cli
