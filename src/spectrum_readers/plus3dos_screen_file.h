#pragma once
// A +3DOS screen as +3 disks hold it, usually named .SCR: a header with its
// signature and checksum right, and exactly 128 + 6912 bytes. The picture
// rules would take it as a long screen file and read the header as picture
// data, so such a file is a screen by its content, whatever its name.
#include <string>

#include "file_system/picture_file_rules.h"

namespace blokaro {

[[nodiscard]] bool isPlus3DosScreenFile(const std::string& path);

// The kind the picture rules give the file (recogniseDroppedFile), but
// Neither for a +3DOS screen file, which is read by its content instead.
[[nodiscard]] PictureKind pictureKindByRules(const std::string& path);

}  // namespace blokaro
