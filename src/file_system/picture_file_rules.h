#pragma once
// The rules that tell what a picture file holds: its extension, its size and
// the recognition of a dropped or named file. Shared by the window and the
// command line; no dialogs here.
#include <cstdint>
#include <optional>
#include <string>

namespace blokaro {

// Size of a regular file; none for a missing file, a folder or a device.
std::optional<std::uint64_t> regularFileSize(const std::string& path);

// Text after the last dot of the last path element, up to a double quote;
// empty when the element has no dot or starts with one.
std::string extensionOf(const std::string& path);

// Every byte through std::tolower; for comparing extensions in any case.
std::string lowerCase(std::string text);

enum class PictureKind { Chunk, Screen, Neither };

// A dropped file is a chunk picture by extension "chk" or size 1536, else a
// screen by extension "scr" or size 6912; the chunk test comes first.
PictureKind recogniseDroppedFile(const std::string& path);
// The same rule for a file whose size is known otherwise (a pipe's length
// once read); none for a size not known.
PictureKind recognisePictureBy(const std::string& extension, std::optional<std::uint64_t> size);

}  // namespace blokaro
