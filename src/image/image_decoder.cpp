#include "image/image_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "files/file_prefix.h"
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
File openFile(const std::string& path) {
    const Result<int> fd = openForReading(path, SlowFileReads::WaitForData);
    if (!fd) {
        errno = fd.failure().error;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd.value(), "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd.value());
        errno = error;
    }
    return File(file);
}

// "cannot open: No such file or directory" and the like.
std::string withReason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error != 0 ? error : EIO);
}

// Puts a still picture's rows together into one frame for a consumer of
// whole frames; an animation's canvas already is one.
class FrameAssembler final : public PictureSink {
public:
    explicit FrameAssembler(const FrameConsumer& consumer) : consumer_(consumer) {}

    bool startPicture(int width, int height, RowOrder order) override {
        order_ = order;
        next_ = 0;
        if (decoding::allocate(frame_, width, height)) return true;
        problem_ = decoding::tooMuchMemory("picture", width, height,
                                           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4);
        return false;
    }
    void takeRow(const std::uint8_t* rgba) override {
        if (next_ >= frame_.height) return;
        const int y = order_ == RowOrder::TopDown ? next_ : frame_.height - 1 - next_;
        std::memcpy(frame_.row(y), rgba, frame_.rowBytes());
        ++next_;
    }
    bool finishPicture() override { return problem_.empty() && consumer_(frame_); }
    bool takeFrame(const RgbaImage& canvas, std::span<const PixelRect>) override { return consumer_(canvas); }

    // Set when a picture was too large to assemble: the decoding stopped there.
    const std::string& problem() const { return problem_; }

private:
    const FrameConsumer& consumer_;
    RgbaImage frame_;
    RowOrder order_ = RowOrder::TopDown;
    int next_ = 0;
    std::string problem_;
};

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

DecodeOutcome decodeImage(ByteInput& input, PictureSink& sink) {
    std::uint8_t signature[SignatureSize] = {};
    const std::size_t got = input.read(signature, sizeof signature);
    const auto kind = recogniseImage(signature, got);
    if (!kind)
        return {input.readError() != 0 ? withReason("cannot read", input.readError()) : std::string(NotAPicture)};
    PrefixedInput whole(signature, got, input);
    try {
        switch (*kind) {
        case ImageKind::Png:
            return decoding::decodePng(whole, sink);
        case ImageKind::Jpeg:
            return decoding::decodeJpeg(whole, sink);
        case ImageKind::Gif:
            return decoding::decodeGif(whole, sink);
        case ImageKind::Bmp:
            return decoding::decodeBmp(whole, sink);
        }
    } catch (const std::bad_alloc&) {
        return {"out of memory"};
    }
    return {NotAPicture};
}

DecodeOutcome decodeImageBytes(const std::uint8_t* bytes, std::size_t size, PictureSink& sink) {
    MemoryInput input(bytes, size);
    return decodeImage(input, sink);
}

DecodeOutcome decodeImageFile(const std::string& path, PictureSink& sink) {
    const File file = openFile(path);
    if (!file) return {withReason("cannot open", errno)};
    StreamInput input(file.get());
    DecodeOutcome outcome = decodeImage(input, sink);
    // A read error looks like the end of the file to the decoders.
    if (!outcome.ok() && !outcome.consumerStopped && input.readError() != 0)
        outcome.problem = withReason("cannot read", input.readError());
    return outcome;
}

DecodeOutcome decodeImage(ByteInput& input, const FrameConsumer& consumer) {
    FrameAssembler assembler(consumer);
    DecodeOutcome outcome = decodeImage(input, assembler);
    if (!assembler.problem().empty()) return {assembler.problem()};
    return outcome;
}

DecodeOutcome decodeImageBytes(const std::uint8_t* bytes, std::size_t size, const FrameConsumer& consumer) {
    MemoryInput input(bytes, size);
    return decodeImage(input, consumer);
}

DecodeOutcome decodeImageFile(const std::string& path, const FrameConsumer& consumer) {
    FrameAssembler assembler(consumer);
    DecodeOutcome outcome = decodeImageFile(path, assembler);
    if (!assembler.problem().empty()) return {assembler.problem()};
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
    const File file = openFile(path);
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

bool pixelsAllowed(long long width, long long height) {
    return static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= MaxPixelWork;
}

std::string tooManyPixels(long long width, long long height) {
    return "picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels has more than the " +
           std::to_string(MaxPixelWork) + " pixels a picture may have (16384 x 8192)";
}

std::string tooMuchMemory(const std::string& what, long long width, long long height, std::uint64_t bytes) {
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    return what + " of " + std::to_string(width) + " x " + std::to_string(height) + " pixels would need " +
           std::to_string((bytes + MiB - 1) / MiB) + " MiB to decode, more than the " +
           std::to_string(MaxPictureMemory / MiB) + " MiB limit";
}

bool allocate(RgbaImage& image, int width, int height) {
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > MaxPictureMemory) return false;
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
