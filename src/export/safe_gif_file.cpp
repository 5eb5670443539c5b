#include "export/safe_gif_file.h"

#include <cerrno>

namespace blokaro {

namespace {

class SaveSink final : public ByteSink {
public:
    explicit SaveSink(SafeFileSave& save) : save_(save) {}
    bool write(const std::uint8_t* data, std::size_t count) override {
        if (count == 0) return true;
        if (save_.stream() == nullptr) return false;
        errno = 0;
        if (writeAll(save_.stream(), data, count)) return true;
        save_.failWriting();
        return false;
    }
    bool close() override { return save_.finish().ok(); }

private:
    SafeFileSave& save_;
};

}  // namespace

SinkOpener SafeGifFile::opener() {
    return [this](const std::string& path) -> std::unique_ptr<ByteSink> {
        path_ = path;
        save_ = std::make_unique<SafeFileSave>(path);
        if (save_->stream() == nullptr) return nullptr;
        return std::make_unique<SaveSink>(*save_);
    };
}

SaveResult SafeGifFile::commit() {
    if (save_ == nullptr) return {ENOENT};
    return save_->commit();
}

}  // namespace blokaro
