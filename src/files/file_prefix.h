#pragma once
// Reading the start of a picture file, shared by the loaders and the GIF export.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace blokaro {

// Reads at most n bytes from the start of an existing file into the start of
// buffer and says how many arrived; the rest of the buffer keeps its bytes.
// None, with the buffer untouched, when the file cannot be opened (a folder
// cannot). Never blocks on a FIFO or device: it takes what is there.
[[nodiscard]] std::optional<std::size_t> readFilePrefixCount(const std::string& path, std::uint8_t* buffer,
                                                             std::size_t n);

// The same, telling only whether the file could be opened.
inline bool readFilePrefix(const std::string& path, std::uint8_t* buffer, std::size_t n) {
    return readFilePrefixCount(path, buffer, n).has_value();
}

// Whether a load would find the file: it opens for reading and is no folder.
inline bool fileOpens(const std::string& path) { return readFilePrefixCount(path, nullptr, 0).has_value(); }

}  // namespace blokaro
