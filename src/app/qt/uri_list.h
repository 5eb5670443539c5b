#pragma once
// Turns the "text/uri-list" of a drop into local file names. The names stay
// raw file-system bytes: percent escapes are decoded to bytes, never to text.
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace blokaro {

// The local paths of the file:// entries; other schemes, remote hosts,
// comments and names that cannot be passed on (NUL or line feed) are skipped.
std::vector<std::string> localFilesFromUriList(std::string_view uriList);

// The local file names of dropped data, joined by line feeds; empty when none.
std::string droppedFileNames(const QMimeData& data);

}  // namespace blokaro
