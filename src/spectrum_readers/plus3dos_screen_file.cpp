/*
 * Tests the file's size before its header, so only a file of exactly 7040 bytes has its header
 * read and summed; pictureKindByRules lets that answer overrule the picture rules.
 */
#include "spectrum_readers/plus3dos_screen_file.h"

#include <array>
#include <cstdint>

#include "file_system/file_prefix.h"
#include "model/screen.h"
#include "spectrum_readers/plus3dos_format.h"

namespace blokaro {

bool isPlus3DosScreenFile(const std::string& path) {
    if (regularFileSize(path) != std::optional<std::uint64_t>{Plus3DosHeaderSize + ScreenImageSize}) return false;
    std::array<std::uint8_t, Plus3DosHeaderSize> header{};
    const Result<FileStart> read =
        readFileStart(path, header.data(), header.size(), SlowFileReads::TakeWhatIsThere, false);
    if (!read || read.value().count < header.size()) return false;
    return hasPlus3DosHeader(header.data(), header.size());
}

PictureKind pictureKindByRules(const std::string& path) {
    const PictureKind kind = recogniseDroppedFile(path);
    // The kind is tested first, which spares a file that is already Neither the header read.
    return kind != PictureKind::Neither && isPlus3DosScreenFile(path) ? PictureKind::Neither : kind;
}

}  // namespace blokaro
