#pragma once
// Where the bytes of a GIF stream go. Every byte passes through write(), so a
// test can stand in for the file and fail any single write.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace blokaro {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // True when all count bytes were taken.
    [[nodiscard]] virtual bool write(const std::uint8_t* data, std::size_t count) = 0;
    // Flushes and ends the output; true when nothing was lost.
    [[nodiscard]] virtual bool close() = 0;
};

// Collects the stream in memory, for a caller that decides later where the
// bytes go, or looks at them. Never fails.
class MemoryByteSink final : public ByteSink {
public:
    // The bytes are appended to; they are not owned.
    explicit MemoryByteSink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool write(const std::uint8_t* data, std::size_t count) override;
    bool close() override { return true; }

private:
    std::vector<std::uint8_t>& bytes_;
};

// Makes the sink of a stream from the path the caller gave; nullptr when it cannot.
using SinkOpener = std::function<std::unique_ptr<ByteSink>(const std::string& path)>;

// A file created (or truncated) for binary writing; nullptr when it cannot be.
[[nodiscard]] std::unique_ptr<ByteSink> openFileSink(const std::string& path);

}  // namespace blokaro
