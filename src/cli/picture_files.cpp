#include "cli/picture_files.h"

#include <cerrno>
#include <cstdint>

namespace blokaro::cli {

namespace {

// Zero if the file opens, else why not.
int openError(const std::string& path) { return fileOpens(path) ? 0 : errno; }

// A regular file says how long it is; a pipe only that it goes on.
std::string longWarning(std::optional<std::uint64_t> size, std::size_t expected) {
    const std::string wanted = std::to_string(expected);
    const std::string length =
        size ? std::to_string(*size) + " bytes, not " + wanted : "more than " + wanted + " bytes";
    return length + "; only the first " + wanted + " are used";
}

// A size other than the format's still loads by the prefix rule, so it only
// earns a warning. A short read needs no second look at the file: what
// arrived is what it holds.
template <typename Picture>
std::optional<Picture> loadPrefix(const std::string& path, Picture picture, const char* pictureName,
                                  Diagnostics& diagnostics) {
    // A pipe or device is read to its end, or to one byte past what is used.
    const auto start = readInputStart(path, picture.data(), picture.size(), diagnostics);
    if (!start) return std::nullopt;
    if (start->count < picture.size()) {
        diagnostics.warn(path, std::to_string(start->count) + " bytes, not " + std::to_string(picture.size()) +
                                   "; the rest of the " + pictureName + " keeps its start-up content");
    } else if (start->longer) {
        diagnostics.warn(path, longWarning(regularFileSize(path), picture.size()));
    }
    return picture;
}

}  // namespace

std::optional<FileStart> readInputStart(const std::string& path, std::uint8_t* buffer, std::size_t n,
                                        Diagnostics& diagnostics, bool probe) {
    const auto start = readFileStart(path, buffer, n, probe);
    if (!start) {
        diagnostics.failWithError(path, CannotOpen, errno);
        return std::nullopt;
    }
    if (start->error != 0) {
        diagnostics.failWithError(path, CannotRead, start->error);
        return std::nullopt;
    }
    return start;
}

void warnAboutLongFile(const std::string& path, std::size_t expected, const char* pictureName,
                       Diagnostics& diagnostics) {
    const auto size = regularFileSize(path);
    if (!size) {
        diagnostics.warn(path, std::string("not a regular file; read as the first bytes of a ") + pictureName);
    } else if (*size > expected) {
        diagnostics.warn(path, longWarning(size, expected));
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
    if (const int error = openError(path); error != 0) {
        diagnostics.failWithError(path, CannotOpen, error);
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
