#pragma once
// Whole-file saves that never leave a half-written file behind: the target is
// either the complete new content or exactly what it was before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace blokaro {

// Writes the content onto an open stream; returns false on any failure it detects.
using ContentWriter = std::function<bool(std::FILE*)>;

// Turns an open, writable descriptor into the stream the content goes to.
// On success the stream owns the descriptor; on nullptr the caller still does.
using StreamOpener = std::function<std::FILE*(int fd)>;

// A regular file (or a missing one) is written to a temporary file beside it
// and renamed over it only once every byte is written and the file closed
// cleanly. A symbolic link is followed: the file it points to is replaced and
// the link stays. Anything else that exists (a device, a FIFO) is written in
// place and never replaced; a folder fails. A new file gets the permissions a
// plain create gives; a replaced file keeps its permission bits. Silent:
// returns true only when the whole content reached the target.
[[nodiscard]] bool writeFileSafely(const std::string& target, const ContentWriter& writeContents);

// The same with the stream made by openStream, so a test can put a failing
// stream between the writer and the file.
[[nodiscard]] bool writeFileSafely(const std::string& target, const ContentWriter& writeContents,
                                   const StreamOpener& openStream);

// Saves count bytes as the whole content of path.
bool writeWholeFile(const std::string& path, const std::uint8_t* bytes, std::size_t count);

}  // namespace blokaro
