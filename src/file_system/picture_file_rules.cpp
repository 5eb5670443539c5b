/*
 * Classifies picture files by extension and byte size. recogniseDroppedFile gathers both from a
 * path and hands them to recognisePictureBy, which also serves callers that already have a size.
 */
#include "file_system/picture_file_rules.h"

#include <sys/stat.h>

#include <cctype>

#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro {

std::optional<std::uint64_t> regularFileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::string extensionOf(const std::string& path) {
    // Searching for separators along with the dot keeps folder names out: "/a.b/c" stops at the
    // last slash and gives an empty extension.
    const auto stop = path.find_last_of(". /\\");
    if (stop == std::string::npos || stop == 0 || path[stop] != '.') return {};
    if (path[stop - 1] == '/' || path[stop - 1] == '\\') return {};
    const std::string rest = path.substr(stop + 1);
    return rest.substr(0, rest.find('"'));
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

PictureKind recogniseDroppedFile(const std::string& path) {
    return recognisePictureBy(extensionOf(path), regularFileSize(path));
}

PictureKind recognisePictureBy(const std::string& anyCaseExtension, std::optional<std::uint64_t> size) {
    const std::string extension = lowerCase(anyCaseExtension);
    // An empty size equals no number, so then the extension alone decides. A "scr" file of 1536
    // bytes is still a Chunk.
    if (extension == "chk" || size == ChunkImageSize) return PictureKind::Chunk;
    if (extension == "scr" || size == ScreenImageSize) return PictureKind::Screen;
    return PictureKind::Neither;
}

}  // namespace blokaro
