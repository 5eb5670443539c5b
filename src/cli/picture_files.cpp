#include "cli/picture_files.h"

namespace blokaro::cli {

namespace {

// A size other than the format's still loads by the prefix rule, so it only
// earns a warning. A short read needs no second look at the file: what
// arrived is what it holds.
template <typename Picture>
std::optional<Picture> loadPrefix(const std::string& path, Picture picture, const char* pictureName,
                                  Diagnostics& diagnostics) {
    const auto count = readFilePrefixCount(path, picture.data(), picture.size());
    if (!count) {
        diagnostics.fail(path, CannotOpen);
        return std::nullopt;
    }
    if (*count < picture.size()) {
        diagnostics.warn(path, std::to_string(*count) + " bytes, not " + std::to_string(picture.size()) +
                                   "; the rest of the " + pictureName + " keeps its start-up content");
    } else {
        warnAboutLongFile(path, picture.size(), pictureName, diagnostics);
    }
    return picture;
}

}  // namespace

void warnAboutLongFile(const std::string& path, std::size_t expected, const char* pictureName,
                       Diagnostics& diagnostics) {
    const auto size = regularFileSize(path);
    if (!size) {
        diagnostics.warn(path, std::string("not a regular file; read as the first bytes of a ") + pictureName);
    } else if (*size > expected) {
        const std::string wanted = std::to_string(expected);
        diagnostics.warn(path,
                         std::to_string(*size) + " bytes, not " + wanted + "; only the first " + wanted + " are used");
    }
}

std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics) {
    return loadPrefix(path, newScreenImage(), "screen", diagnostics);
}

std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics) {
    return loadPrefix(path, ChunkImage{}, "chunk picture", diagnostics);
}

std::optional<ScreenImage> loadColourScreen(const std::optional<std::string>& path, Diagnostics& diagnostics) {
    if (!path) return newScreenImage();
    return loadScreenFile(*path, diagnostics);
}

std::optional<PictureKind> recognisePicture(const std::string& path, Diagnostics& diagnostics) {
    // Checked first, so a missing "x.scr" is reported as missing, not loaded as nothing.
    if (!fileOpens(path)) {
        diagnostics.fail(path, CannotOpen);
        return std::nullopt;
    }
    const PictureKind kind = recogniseDroppedFile(path);
    if (kind == PictureKind::Neither) {
        diagnostics.fail(path, NotAPicture);
        return std::nullopt;
    }
    return kind;
}

}  // namespace blokaro::cli
