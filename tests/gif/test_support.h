#pragma once
// Sinks in memory, one that fails on demand, and a reader that decodes streams with giflib.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gif/byte_sink.h"
#include "memory_sink.h"
#include "scratch_folder.h"

namespace blokaro::test {

// Collects the stream like MemorySink, except that write number failAt
// (from 1) takes nothing and fails with the given errno. Remembers the
// stream offset at which each write began.
class FailingSink final : public ByteSink {
public:
    FailingSink(Bytes& bytes, std::size_t failAt, int error = ENOSPC) : bytes_(bytes), failAt_(failAt), error_(error) {}

    Result<void> write(const std::uint8_t* data, std::size_t count) override {
        offsets.push_back(bytes_.size());
        if (offsets.size() == failAt_) return Failure{Failed::Writing, error_, {}};
        bytes_.insert(bytes_.end(), data, data + count);
        return {};
    }

    std::vector<std::size_t> offsets;

private:
    Bytes& bytes_;
    std::size_t failAt_;
    int error_;
};

// What giflib makes of a stream.
struct DecodedGif {
    bool ok = false;
    std::string error;
    std::string version;  // "GIF87a" or "GIF89a"
    int width = 0;
    int height = 0;
    int colourCount = 0;
    Bytes palette;  // red, green, blue per entry
    struct Frame {
        int left = 0, top = 0, width = 0, height = 0;
        Bytes pixels;
        bool hasControlBlock = false;
        int delay = -1;
        bool hasLoopingBlock = false;
    };
    std::vector<Frame> frames;
};

DecodedGif decodeGif(const Bytes& stream);

}  // namespace blokaro::test
