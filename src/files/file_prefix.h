#pragma once
// Reading the start of a picture file, shared by the loaders and the GIF export.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace blokaro {

// How reads treat a pipe, FIFO or device, chosen once per process. The
// window takes what is there at once, so nothing can stall it; the command
// line reads on, like cat, until it has what it asked for or the end
// (opening a FIFO without a writer then waits for one).
enum class SlowFileReads { TakeWhatIsThere, WaitForData };
void setSlowFileReads(SlowFileReads reads);

// Reads at most n bytes from the start of an existing file into the start of
// buffer and says how many arrived; the rest of the buffer keeps its bytes.
// A read error counts as the end of the file, as the window's loads want.
// None, with the buffer untouched and errno telling why, when the file cannot
// be opened (a folder cannot: EISDIR).
[[nodiscard]] std::optional<std::size_t> readFilePrefixCount(const std::string& path, std::uint8_t* buffer,
                                                             std::size_t n);

// The same, telling only whether the file could be opened. Free to ignore:
// a drop loads what it can and redraws either way.
inline bool readFilePrefix(const std::string& path, std::uint8_t* buffer, std::size_t n) {
    return readFilePrefixCount(path, buffer, n).has_value();
}

// Whether a load would find the file: it opens for reading and is no folder.
inline bool fileOpens(const std::string& path) { return readFilePrefixCount(path, nullptr, 0).has_value(); }

// The first n bytes and whether the file holds more: with probe, one byte
// beyond them is read to know, and nothing after it. A read that fails once
// the file is open (EIO, say) ends the reading and is told by error.
struct FileStart {
    std::size_t count = 0;
    bool longer = false;
    int error = 0;  // the errno of a failed read, else 0
};
[[nodiscard]] std::optional<FileStart> readFileStart(const std::string& path, std::uint8_t* buffer, std::size_t n,
                                                     bool probe = true);

}  // namespace blokaro
