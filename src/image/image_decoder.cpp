#include "image/image_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "image/decoders.h"

namespace blokaro {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr const char* NotAPicture = "not a PNG, JPEG, GIF or BMP picture";

// Opened as cat opens a file: a FIFO waits for its writer, then a pipe is
// read at its writer's pace. A folder does not open (EISDIR). On nullptr
// errno says why.
File openForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return File(file);
}

// "cannot open: No such file or directory" and the like.
std::string withReason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error != 0 ? error : EIO);
}

}  // namespace

std::optional<ImageKind> recogniseImage(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t Png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof Png && std::memcmp(bytes, Png, sizeof Png) == 0) return ImageKind::Png;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageKind::Jpeg;
    if (size >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0))
        return ImageKind::Gif;
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ImageKind::Bmp;
    return std::nullopt;
}

const char* imageKindName(ImageKind kind) {
    switch (kind) {
    case ImageKind::Png:
        return "PNG";
    case ImageKind::Jpeg:
        return "JPEG";
    case ImageKind::Gif:
        return "GIF";
    case ImageKind::Bmp:
        return "BMP";
    }
    return "?";
}

DecodeOutcome decodeImage(ByteInput& input, const FrameConsumer& consumer) {
    std::uint8_t signature[SignatureSize] = {};
    const std::size_t got = input.read(signature, sizeof signature);
    const auto kind = recogniseImage(signature, got);
    if (!kind)
        return {input.readError() != 0 ? withReason("cannot read", input.readError()) : std::string(NotAPicture)};
    PrefixedInput whole(signature, got, input);
    try {
        switch (*kind) {
        case ImageKind::Png:
            return decoding::decodePng(whole, consumer);
        case ImageKind::Jpeg:
            return decoding::decodeJpeg(whole, consumer);
        case ImageKind::Gif:
            return decoding::decodeGif(whole, consumer);
        case ImageKind::Bmp:
            return decoding::decodeBmp(whole, consumer);
        }
    } catch (const std::bad_alloc&) {
        return {"out of memory"};
    }
    return {NotAPicture};
}

DecodeOutcome decodeImageBytes(const std::uint8_t* bytes, std::size_t size, const FrameConsumer& consumer) {
    MemoryInput input(bytes, size);
    return decodeImage(input, consumer);
}

DecodeOutcome decodeImageFile(const std::string& path, const FrameConsumer& consumer) {
    const File file = openForReading(path);
    if (!file) return {withReason("cannot open", errno)};
    StreamInput input(file.get());
    DecodeOutcome outcome = decodeImage(input, consumer);
    // A read error looks like the end of the file to the decoders.
    if (!outcome.ok() && !outcome.consumerStopped && input.readError() != 0)
        outcome.problem = withReason("cannot read", input.readError());
    return outcome;
}

std::string checkImageFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return withReason("cannot open", errno);
    if (S_ISDIR(info.st_mode)) return withReason("cannot open", EISDIR);
    // A pipe's bytes can be read only once, and opening a FIFO here would
    // wait for its writer only to drop it: they are left for the decoder.
    if (!S_ISREG(info.st_mode))
        return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 ? "" : withReason("cannot open", errno);
    const File file = openForReading(path);
    if (!file) return withReason("cannot open", errno);
    std::uint8_t signature[SignatureSize] = {};
    errno = 0;
    const std::size_t got = std::fread(signature, 1, sizeof signature, file.get());
    if (std::ferror(file.get()) != 0) return withReason("cannot read", errno);
    return recogniseImage(signature, got) ? "" : NotAPicture;
}

namespace decoding {

std::string truncated(ImageKind kind) { return std::string("truncated ") + imageKindName(kind) + " picture"; }

std::string damaged(ImageKind kind, const std::string& reason) {
    std::string text = std::string("damaged ") + imageKindName(kind) + " picture";
    if (!reason.empty()) text += " (" + reason + ")";
    return text;
}

bool sizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide;
}

std::string tooLarge(long long width, long long height) {
    return "picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than " +
           std::to_string(MaxImageSide) + " x " + std::to_string(MaxImageSide);
}

bool allocate(RgbaImage& image, int width, int height) {
    try {
        image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    image.width = width;
    image.height = height;
    return true;
}

}  // namespace decoding

}  // namespace blokaro
