#include "gif/byte_sink.h"

namespace blokaro {

std::unique_ptr<FileByteSink> FileByteSink::create(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return nullptr;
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
    const bool flushed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed;
}

std::unique_ptr<ByteSink> openFileSink(const std::string& path) { return FileByteSink::create(path); }

}  // namespace blokaro
