#include "export/safe_gif_file.h"

#include <cerrno>

#include "export/safe_file.h"

namespace blokaro {

Result<void> StreamByteSink::write(const std::uint8_t* data, std::size_t count) {
    errno = 0;
    // A buffer that could not be flushed is dropped by stdio and the write
    // goes on into the emptied buffer; only the error flag tells.
    if (writeAll(stream_, data, count) && std::ferror(stream_) == 0) return {};
    return Failure{Failed::Writing, errno != 0 ? errno : EIO, {}};
}

namespace {

// Both programs word a GIF's failed save by the step and the system's reason alone.
Failure withoutDetail(const Failure& failure) { return {failure.what, failure.error, {}}; }

}  // namespace

Result<void> saveGifFile(const std::string& target, const GifEncoding& encode) {
    SafeFileSave save(target);
    if (save.stream() == nullptr) return withoutDetail(save.result().failure());
    StreamByteSink sink(save.stream());
    // A save dropped before its commit takes its temporary file with it.
    if (Result<void> encoded = encode(sink); !encoded) return encoded;
    if (const Result<void> finished = save.finish(); !finished) return withoutDetail(finished.failure());
    if (const Result<void> committed = save.commit(); !committed) return withoutDetail(committed.failure());
    return {};
}

}  // namespace blokaro
