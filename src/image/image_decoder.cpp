/*
 * Tells a picture's format from its first bytes and hands the whole input to the decoder in that
 * format's table row. The path and buffer entry points each wrap their source in a ByteInput and
 * meet in decodeImage, which reads the signature, looks it up and replays it ahead of the rest.
 * Callers wanting whole frames go through an adapter that collects rows into one image. The table
 * also drives the names and extensions, and its order must match ImageKind because kinds index it
 * directly. The helpers at the end build the decoders' failures and check sizes and memory before
 * pixels are allocated.
 */
#include "image/image_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "file_system/file_prefix.h"
#include "image/decoders.h"

namespace blokaro {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The length test comes first so that memcmp never reads past a short input: two bytes "GI" fail
// against "GIF87a" without being compared. A signature literal ends at its first zero byte when it
// becomes a string_view, so one containing a zero would be cut short.
bool startsWith(const std::uint8_t* bytes, std::size_t size, std::string_view signature) {
    return size >= signature.size() && std::memcmp(bytes, signature.data(), signature.size()) == 0;
}

// The formats, in ImageKind's order.
constexpr ImageFormat Formats[] = {
    {ImageKind::Png, "PNG", [](const std::uint8_t* b, std::size_t n) { return startsWith(b, n, "\x89PNG\r\n\x1A\n"); },
     decoding::decodePng, "png"},
    {ImageKind::Jpeg, "JPEG", [](const std::uint8_t* b, std::size_t n) { return startsWith(b, n, "\xFF\xD8\xFF"); },
     decoding::decodeJpeg, "jpg|jpeg"},
    {ImageKind::Gif, "GIF",
     [](const std::uint8_t* b, std::size_t n) { return startsWith(b, n, "GIF87a") || startsWith(b, n, "GIF89a"); },
     decoding::decodeGif, "gif"},
    {ImageKind::Bmp, "BMP", [](const std::uint8_t* b, std::size_t n) { return startsWith(b, n, "BM"); },
     decoding::decodeBmp, "bmp"},
};

// Runs at compile time. decodeImage and imageKindName use a kind as an index into the table, so a
// misplaced row would pick another format's decoder or name.
constexpr bool inKindOrder() {
    for (std::size_t i = 0; i < std::size(Formats); ++i)
        if (static_cast<std::size_t>(Formats[i].kind) != i) return false;
    return true;
}
static_assert(inKindOrder(), "a format's row sits at its ImageKind's place");

// Opened as cat opens a file: a FIFO waits for its writer, then a pipe is
// read at its writer's pace. A folder does not open (EISDIR).
Result<File> openFile(const std::string& path) {
    const Result<int> fd = openForReading(path, SlowFileReads::WaitForData);
    if (!fd) return fd.failure();
    std::FILE* file = ::fdopen(fd.value(), "rb");
    if (file == nullptr) {
        // Saved before close, which may overwrite errno. Until fdopen succeeds the descriptor has
        // no owner, so it is closed by hand here; afterwards fclose releases both.
        const int error = errno;
        ::close(fd.value());
        return Failure{Failed::Opening, error, {}};
    }
    return File(file);
}

// Puts a still picture's rows together into one frame for a consumer of
// whole frames; an animation's canvas already is one.
class FrameAssembler final : public PictureSink {
public:
    explicit FrameAssembler(const FrameConsumer& consumer) : consumer_(consumer) {}

    Result<void> startPicture(int width, int height, RowOrder order) override {
        order_ = order;
        // The row count restarts with each picture, since takeRow places rows by it.
        next_ = 0;
        if (decoding::allocate(frame_, width, height)) return {};
        return decoding::tooMuchMemory("picture", width, height,
                                       static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4);
    }
    void takeRow(const std::uint8_t* rgba) override {
        // A row beyond the height is dropped, as it would be written outside the frame.
        if (next_ >= frame_.height) return;
        // For a height of 3 delivered bottom up, rows 0, 1 and 2 land at y 2, 1 and 0.
        const int y = order_ == RowOrder::TopDown ? next_ : frame_.height - 1 - next_;
        std::memcpy(frame_.row(y), rgba, frame_.rowBytes());
        ++next_;
    }
    Result<void> finishPicture() override { return consumer_(frame_); }
    Result<void> takeFrame(const RgbaImage& canvas, std::span<const PixelRect>) override { return consumer_(canvas); }

private:
    // Held by reference, so the consumer must outlive the assembler; the entry points below keep
    // both within one call.
    const FrameConsumer& consumer_;
    RgbaImage frame_;
    RowOrder order_ = RowOrder::TopDown;
    int next_ = 0;
};

}  // namespace

std::span<const ImageFormat> imageFormats() { return Formats; }

std::optional<ImageKind> recogniseImage(const std::uint8_t* bytes, std::size_t size) {
    for (const ImageFormat& format : Formats)
        if (format.hasSignature(bytes, size)) return format.kind;
    return std::nullopt;
}

const char* imageKindName(ImageKind kind) { return Formats[static_cast<std::size_t>(kind)].name; }

bool isImageExtension(std::string_view extension) {
    for (const ImageFormat& format : Formats) {
        // Walks the list between bars. For "jpeg" in "jpg|jpeg", the bar is at 3, "jpg" differs,
        // four characters are removed, and "jpeg" then matches. With no bar left, substr takes the
        // whole rest, so the last entry is compared before the loop ends.
        for (std::string_view rest = format.extensions;;) {
            const std::size_t bar = rest.find('|');
            if (rest.substr(0, bar) == extension) return true;
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
    }
    return false;
}

std::string imageFormatNames(const std::string& conjunction, const std::string& article) {
    std::string text;
    for (std::size_t i = 0; i < std::size(Formats); ++i) {
        // With four names, the second and third follow a comma and the fourth follows the
        // conjunction.
        if (i > 0) text += i + 1 < std::size(Formats) ? ", " : " " + conjunction + " ";
        text += article + Formats[i].name;
    }
    return text;
}

std::string notAPictureText() { return "not a " + imageFormatNames("or") + " picture"; }

Result<void> decodeImage(ByteInput& input, PictureSink& sink) {
    std::uint8_t signature[SignatureSize] = {};
    // Fewer than eight bytes is no failure yet: three bytes can still match JPEG's signature.
    const std::size_t got = input.read(signature, sizeof signature);
    const auto kind = recogniseImage(signature, got);
    if (!kind) {
        // Without a match, a short read may come from an error rather than a foreign format, so
        // the error is reported first.
        if (input.readError() != 0) return Failure{Failed::Reading, input.readError(), {}};
        return decoding::refused(notAPictureText());
    }
    // The signature is already consumed and a pipe cannot rewind, so the decoder gets those bytes
    // again first. The array must live until decode returns.
    PrefixedInput whole(signature, got, input);
    try {
        return Formats[static_cast<std::size_t>(*kind)].decode(whole, sink);
    } catch (const std::bad_alloc&) {
        return decoding::outOfMemory();
    }
}

Result<void> decodeImageBytes(const std::uint8_t* bytes, std::size_t size, PictureSink& sink) {
    MemoryInput input(bytes, size);
    return decodeImage(input, sink);
}

Result<void> decodeImageFile(const std::string& path, PictureSink& sink) {
    const Result<File> file = openFile(path);
    if (!file) return file.failure();
    StreamInput input(file.value().get());
    // Lets a failure from the sink be told apart from a decoder's, so that a read error never
    // replaces the sink's own.
    WatchedSink watched(sink);
    Result<void> decoded = decodeImage(input, watched);
    // A read error looks like the end of the file to the decoders.
    if (!decoded && !watched.failed() && input.readError() != 0) return Failure{Failed::Reading, input.readError(), {}};
    return decoded;
}

Result<void> decodeImageBytes(const std::uint8_t* bytes, std::size_t size, const FrameConsumer& consumer) {
    FrameAssembler assembler(consumer);
    // The assembler is a PictureSink, so this picks the sink overload and does not recurse.
    return decodeImageBytes(bytes, size, assembler);
}

Result<void> decodeImageFile(const std::string& path, const FrameConsumer& consumer) {
    FrameAssembler assembler(consumer);
    return decodeImageFile(path, assembler);
}

Result<void> checkImageFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Failure{Failed::Opening, errno, {}};
    // Opening a folder for reading can succeed, so it is refused here by type.
    if (S_ISDIR(info.st_mode)) return Failure{Failed::Opening, EISDIR, {}};
    // A pipe's bytes can be read only once, and opening a FIFO here would
    // wait for its writer only to drop it: they are left for the decoder.
    if (!S_ISREG(info.st_mode)) {
        // AT_EACCESS checks with the effective user and group, the ones an open would use.
        if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0) return {};
        return Failure{Failed::Opening, errno, {}};
    }
    const Result<File> file = openFile(path);
    if (!file) return file.failure();
    std::uint8_t signature[SignatureSize] = {};
    // Cleared so that a stale value is not reported as the read's error. An empty file sets no
    // stream error and is refused below for lack of a signature.
    errno = 0;
    const std::size_t got = std::fread(signature, 1, sizeof signature, file.value().get());
    if (std::ferror(file.value().get()) != 0) return Failure{Failed::Reading, errno, {}};
    if (!recogniseImage(signature, got)) return decoding::refused(notAPictureText());
    return {};
}

namespace decoding {

Failure refused(std::string problem) { return {Failed::Input, 0, std::move(problem)}; }

Failure outOfMemory() { return {Failed::Memory, 0, {}}; }

Failure truncated(ImageKind kind, const std::string& detail) {
    std::string text = std::string("truncated ") + imageKindName(kind) + " picture";
    if (!detail.empty()) text += " (" + detail + ")";
    return refused(std::move(text));
}

Failure damaged(ImageKind kind, const std::string& reason) {
    std::string text = std::string("damaged ") + imageKindName(kind) + " picture";
    if (!reason.empty()) text += " (" + reason + ")";
    return refused(std::move(text));
}

bool sizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide;
}

Failure tooLarge(long long width, long long height) {
    return refused("picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than " +
                   std::to_string(MaxImageSide) + " x " + std::to_string(MaxImageSide));
}

// Both sides must be positive, as a negative one would turn huge in the cast; decodeJpeg calls
// sizeAllowed first. 16384 x 8192 just passes, while 16384 x 16384 is refused though each side is
// allowed.
bool pixelsAllowed(long long width, long long height) {
    return static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= MaxPixelWork;
}

Failure tooManyPixels(long long width, long long height) {
    return refused("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels has more than the " + std::to_string(MaxPixelWork) +
                   " pixels a picture may have (16384 x 8192)");
}

Failure tooMuchMemory(const std::string& what, long long width, long long height, std::uint64_t bytes) {
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    // Rounds up, so one byte over 128 MiB reads as 129 MiB and not as the limit itself.
    return refused(what + " of " + std::to_string(width) + " x " + std::to_string(height) + " pixels would need " +
                   std::to_string((bytes + MiB - 1) / MiB) + " MiB to decode, more than the " +
                   std::to_string(MaxPictureMemory / MiB) + " MiB limit");
}

bool allocate(RgbaImage& image, int width, int height) {
    // Multiplied in 64 bits, as the product can exceed an int. At four bytes a pixel, 8192 x 4096
    // is exactly 128 MiB and passes.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > MaxPictureMemory) return false;
    try {
        image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only after the pixels exist, so a failed allocation does not leave the new sides on an
    // image without their memory.
    image.width = width;
    image.height = height;
    return true;
}

}  // namespace decoding

}  // namespace blokaro
