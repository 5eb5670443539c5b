#include "cli/picture_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace blokaro::cli {

namespace {

// A regular file says how long it is; a pipe only that it goes on.
std::string longWarning(std::optional<std::uint64_t> size, std::size_t expected) {
    // With 6912 wanted, a regular file of 7000 bytes gives "7000 bytes, not 6912; only the first
    // 6912 are used"; without a size it reads "more than 6912 bytes; ...".
    const std::string wanted = std::to_string(expected);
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
    // The smaller count bounds the copy on both sides: 7000 bytes fill a screen's 6912 and stop,
    // while 100 bytes replace the first 100 and leave the other 6812 as the caller's picture had
    // them.
    const std::size_t used = std::min(start.count, picture.size());
    std::copy(bytes, bytes + used, picture.begin());
    if (start.count < picture.size()) {
        diagnostics.warn(path, std::to_string(start.count) + " bytes, not " + std::to_string(picture.size()) +
                                   "; the rest of the " + pictureName + " keeps its start-up content");
    } else if (start.longer || start.count > picture.size()) {
        // The count test covers a buffer larger than the picture, where longer can be false
        // although bytes are left over. The size is asked for again just to word the warning.
        diagnostics.warn(path, longWarning(regularFileSize(path), picture.size()));
    }
    return picture;
}

// The picture passed in has two uses: its size sets how much is read, and its content shows
// through wherever the file is too short.
template <typename Picture>
std::optional<Picture> loadPrefix(const std::string& path, Picture picture, const char* pictureName,
                                  Diagnostics& diagnostics) {
    // A pipe or device is read to its end, or to one byte past what is used.
    std::vector<std::uint8_t> bytes(picture.size());
    const auto start = readInputStart(path, bytes.data(), bytes.size(), diagnostics);
    if (!start) return std::nullopt;
    return prefixOf(path, picture, bytes.data(), *start, pictureName, diagnostics);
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
    // The window loads an empty file as nothing over the start-up picture; a
    // command would write that picture as if it were the file's.
    if (start->count == 0 && !start->longer) {
        diagnostics.fail(path, EmptyFile);
        return std::nullopt;
    }
    return start;
}

void warnAboutLongFile(const std::string& path, std::size_t expected, const char* pictureName,
                       Diagnostics& diagnostics) {
    const auto size = regularFileSize(path);
    // Without a size there is nothing to compare, so the warning tells how the input is read. A
    // file of the expected size or shorter passes in silence.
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
    // The value-initialised chunk picture is the background that a file shorter than 1536 bytes
    // leaves visible.
    return loadPrefix(path, ChunkImage{}, "chunk picture", diagnostics);
}

std::optional<ScreenImage> loadColourScreen(const std::optional<std::string>& path, Diagnostics& diagnostics) {
    if (!path) return newScreenImage();
    return loadScreenFile(*path, diagnostics);
}

std::optional<PictureInput> readPictureInput(const std::string& path, Diagnostics& diagnostics) {
    const std::string extension = extensionOf(path);
    // A chunk file by its name is read no further than a chunk picture.
    PictureInput input;
    input.bytes.resize(lowerCase(extension) == "chk" ? ChunkImageSize : ScreenImageSize);
    const auto start = readInputStart(path, input.bytes.data(), input.bytes.size(), diagnostics);
    if (!start) return std::nullopt;
    input.start = *start;
    input.bytes.resize(start->count);
    // A regular file is known by its size, as the window knows it; anything
    // else by the length it delivered, when it ended within the read.
    std::optional<std::uint64_t> size = regularFileSize(path);
    if (!size && !start->longer) size = start->count;
    input.kind = recognisePictureBy(extension, size);
    if (input.kind == PictureKind::Neither) {
        diagnostics.fail(path, NotAPicture);
        return std::nullopt;
    }
    return input;
}

ScreenImage screenFrom(const PictureInput& input, const std::string& path, Diagnostics& diagnostics) {
    return prefixOf(path, newScreenImage(), input.bytes.data(), input.start, "screen", diagnostics);
}

ChunkImage chunkFrom(const PictureInput& input, const std::string& path, Diagnostics& diagnostics) {
    return prefixOf(path, ChunkImage{}, input.bytes.data(), input.start, "chunk picture", diagnostics);
}

}  // namespace blokaro::cli
