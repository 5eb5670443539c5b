#include "export/split_screen.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "export/temporary_files.h"

namespace blokaro {

namespace {

Result<void> writeInto(SafeFileSave& save, const std::uint8_t* bytes, std::size_t count) {
    if (save.stream() == nullptr) return save.result();
    errno = 0;
    if (!writeAll(save.stream(), bytes, count)) save.failWriting();
    return save.finish();
}

// A second name for the old content of a target, so that it can come back
// if the pair cannot be completed. Holds nothing when there is no old
// content or the file system has no hard links; the save then goes on
// without the way back. Listed like a temporary file from the moment it
// exists, so a signal removes it.
class OldContent {
public:
    explicit OldContent(const SafeFileSave& save) : target_(save.targetPath()) {
        if (!save.replacesTarget() || ::access(target_.c_str(), F_OK) != 0) return;
        existed_ = true;
        const auto linkOld = [this](const std::string& candidate) {
            return ::link(target_.c_str(), candidate.c_str()) == 0 ? 0 : (errno != 0 ? errno : EIO);
        };
        if (makeListedFileBeside(target_, linkOld, backup_, listed_) != 0) backup_.clear();
    }
    ~OldContent() {
        if (!backup_.empty()) ::unlink(backup_.c_str());
    }
    OldContent(const OldContent&) = delete;
    OldContent& operator=(const OldContent&) = delete;

    // After the target was replaced: its old content back, or no file if it was new.
    void restore() {
        if (!backup_.empty() && ::rename(backup_.c_str(), target_.c_str()) == 0) {
            backup_.clear();
        } else if (!existed_) {
            ::unlink(target_.c_str());
        }
    }

private:
    std::string target_;
    std::string backup_;
    bool existed_ = false;
    ListedTemporaryFile listed_;
};

}  // namespace

SplitResult saveSplitScreen(const ScreenImage& screen, const std::string& name) {
    const std::string dataName = name + ".dat";
    const std::string attributeName = name + ".atr";
    SafeFileSave data(dataName);
    if (const Result<void> written = writeInto(data, screen.data(), ScreenBitmapSize); !written)
        return {written, dataName};
    SafeFileSave attributes(attributeName);
    if (const Result<void> written = writeInto(attributes, screen.data() + ScreenBitmapSize, ScreenAttributeCount);
        !written)
        return {written, attributeName};

    // Both contents are on disk; now the two renames.
    OldContent oldData(data);
    if (const Result<void> committed = data.commit(); !committed) return {committed, dataName};
    if (const Result<void> committed = attributes.commit(); !committed) {
        oldData.restore();
        return {committed, attributeName};
    }
    return {};
}

}  // namespace blokaro
