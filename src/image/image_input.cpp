/*
 * Supplies bytes front to back from a buffer, a stdio stream, or a prefix followed by another
 * input.
 */
#include "image/image_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace blokaro {

std::size_t MemoryInput::read(std::uint8_t* into, std::size_t count) {
    const std::size_t n = std::min(count, size_ - position_);
    if (n > 0) std::memcpy(into, bytes_ + position_, n);
    position_ += n;
    return n;
}

StreamInput::StreamInput(std::FILE* stream) : stream_(stream) {
    struct stat info {};
    if (::fstat(::fileno(stream), &info) == 0 && S_ISREG(info.st_mode))
        length_ = static_cast<std::uint64_t>(info.st_size);
}

std::size_t StreamInput::read(std::uint8_t* into, std::size_t count) {
    if (count == 0) return 0;
    errno = 0;
    const std::size_t got = std::fread(into, 1, count, stream_);
    // The first error is kept. EIO stands in for an unset errno, since 0 means no error.
    if (got < count && error_ == 0 && std::ferror(stream_) != 0) error_ = errno != 0 ? errno : EIO;
    return got;
}

std::size_t PrefixedInput::read(std::uint8_t* into, std::size_t count) {
    const std::size_t fromPrefix = std::min(count, prefixSize_ - position_);
    if (fromPrefix > 0) std::memcpy(into, prefix_ + position_, fromPrefix);
    position_ += fromPrefix;
    if (fromPrefix == count) return count;
    // With 8 prefix bytes left and 10 wanted, 8 are copied and 2 come from rest_.
    return fromPrefix + rest_.read(into + fromPrefix, count - fromPrefix);
}

}  // namespace blokaro
