/*
 * Takes bytes into a file through a stdio stream, or appends them to a vector in memory.
 * openFileSink hands the caller a sink only once the file is open and has its stream. Errors of
 * the last flush show only through close(), as the destructor drops them.
 */
#include "gif/byte_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace blokaro {

namespace {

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

std::unique_ptr<FileByteSink> FileByteSink::create(const std::string& path) {
    // O_NONBLOCK so a FIFO without a reader fails at once instead of hanging
    // the window; writes then block as usual.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode serves the open alone; left on, a write to a full pipe could fail instead
    // of waiting. Until fdopen succeeds the descriptor has no other owner, so the failure path
    // closes it by hand.
    std::FILE* file = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileByteSink>(new FileByteSink(file));
}

FileByteSink::~FileByteSink() {
    if (file_ != nullptr) std::fclose(file_);
}

bool FileByteSink::write(const std::uint8_t* data, std::size_t count) {
    if (file_ == nullptr) return false;
    if (count == 0) return true;
    return std::fwrite(data, 1, count, file_) == count;
}

bool FileByteSink::close() {
    if (file_ == nullptr) return false;
    // fclose writes out what is still buffered, so a full disk may show only here, after each
    // write succeeded. The stream is gone even when this fails, hence the pointer is cleared
    // either way and the destructor cannot close it twice.
    const bool flushed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed;
}

}  // namespace

bool MemoryByteSink::write(const std::uint8_t* data, std::size_t count) {
    bytes_.insert(bytes_.end(), data, data + count);
    return true;
}

std::unique_ptr<ByteSink> openFileSink(const std::string& path) { return FileByteSink::create(path); }

}  // namespace blokaro
