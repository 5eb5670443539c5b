#include "cli/picture_files.h"

#include <cstdint>

namespace blokaro::cli {

namespace {

bool canOpen(const std::string& path) {
    std::uint8_t unused = 0;
    return readFilePrefix(path, &unused, 0);
}

// A size other than the format's still loads by the prefix rule, so it only
// earns a warning.
void warnAboutSize(const std::string& path, std::size_t expected, const char* pictureName,
                   Diagnostics& diagnostics) {
    const auto size = regularFileSize(path);
    const std::string wanted = std::to_string(expected);
    if (!size) {
        diagnostics.warn(path, std::string("not a regular file; read as the first bytes of a ") + pictureName);
    } else if (*size < expected) {
        diagnostics.warn(path, std::to_string(*size) + " bytes, not " + wanted + "; the rest of the " + pictureName +
                                   " keeps its start-up content");
    } else if (*size > expected) {
        diagnostics.warn(path, std::to_string(*size) + " bytes, not " + wanted + "; only the first " + wanted +
                                   " are used");
    }
}

template <typename Picture>
std::optional<Picture> loadPrefix(const std::string& path, Picture picture, const char* pictureName,
                                  Diagnostics& diagnostics) {
    if (!readFilePrefix(path, picture.data(), picture.size())) {
        diagnostics.fail(path, CannotOpen);
        return std::nullopt;
    }
    warnAboutSize(path, picture.size(), pictureName, diagnostics);
    return picture;
}

}  // namespace

std::optional<ScreenImage> loadScreenFile(const std::string& path, Diagnostics& diagnostics) {
    return loadPrefix(path, newScreenImage(), "screen", diagnostics);
}

std::optional<ChunkImage> loadChunkFile(const std::string& path, Diagnostics& diagnostics) {
    return loadPrefix(path, ChunkImage{}, "chunk picture", diagnostics);
}

std::optional<PictureKind> recognisePicture(const std::string& path, Diagnostics& diagnostics) {
    // Checked first, so a missing "x.scr" is reported as missing, not loaded as nothing.
    if (!canOpen(path)) {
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
