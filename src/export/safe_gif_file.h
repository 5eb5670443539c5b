#pragma once
// A GIF saved by the save rule: the encoder's bytes go onto the stream of a
// SafeFileSave, which puts the file in place only once all of it is written.
#include <cstdio>
#include <functional>
#include <string>

#include "gif/byte_sink.h"
#include "result/result.h"

namespace blokaro {

// Bytes onto an open stream; a write that fails is Failed::Writing with
// the system's errno (EIO when it gave none).
class StreamByteSink final : public ByteSink {
public:
    explicit StreamByteSink(std::FILE* stream) : stream_(stream) {}
    Result<void> write(const std::uint8_t* data, std::size_t count) override;

private:
    std::FILE* stream_;
};

// Writes a whole GIF stream onto the sink it is given.
using GifEncoding = std::function<Result<void>(ByteSink& sink)>;

// Saves what encode writes as target: the complete new file, or the old one
// as it was. Failed::Creating or Failed::Replacing with the system's errno
// when the save cannot start or the finished file cannot take the target's
// place, Failed::Writing when the bytes do not all reach the disk, else the
// encoder's own failure.
Result<void> saveGifFile(const std::string& target, const GifEncoding& encode);

}  // namespace blokaro
