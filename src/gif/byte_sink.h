#pragma once
// Where the bytes of a GIF stream go. Every byte passes through write(), so a
// test can stand in for the file and fail any single write.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace blokaro {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // True when all count bytes were taken.
    virtual bool write(const std::uint8_t* data, std::size_t count) = 0;
    // Flushes and ends the output; true when nothing was lost.
    virtual bool close() = 0;
};

// A file created (or truncated) for binary writing.
class FileByteSink final : public ByteSink {
public:
    // nullptr when the file cannot be created.
    static std::unique_ptr<FileByteSink> create(const std::string& path);
    ~FileByteSink() override;
    FileByteSink(const FileByteSink&) = delete;
    FileByteSink& operator=(const FileByteSink&) = delete;

    bool write(const std::uint8_t* data, std::size_t count) override;
    bool close() override;

private:
    explicit FileByteSink(std::FILE* file) : file_(file) {}
    std::FILE* file_;
};

// Makes the sink of a stream from the path the caller gave; nullptr when it cannot.
using SinkOpener = std::function<std::unique_ptr<ByteSink>(const std::string& path)>;

std::unique_ptr<ByteSink> openFileSink(const std::string& path);

}  // namespace blokaro
