#pragma once
// Reading the start of a picture file, shared by the loaders and the GIF export.
#include <cstddef>
#include <cstdint>
#include <string>

#include "result/result.h"

namespace blokaro {

// How a read treats a pipe, FIFO or device. The window takes what is there
// at once, so nothing can stall it; the command line reads on, like cat,
// until it has what it asked for or the end (opening a FIFO without a
// writer then waits for one).
enum class SlowFileReads { TakeWhatIsThere, WaitForData };

// A descriptor open for reading on path, never on a folder (that fails as
// an Opening with EISDIR); the caller closes it.
[[nodiscard]] Result<int> openForReading(const std::string& path, SlowFileReads reads);

// Reads at most n bytes from the start of an existing file into the start of
// buffer and says how many arrived; the rest of the buffer keeps its bytes.
// A read error counts as the end of the file, as the window's loads want.
// Fails, with the buffer untouched, only when the file cannot be opened.
[[nodiscard]] Result<std::size_t> readFilePrefixCount(const std::string& path, std::uint8_t* buffer, std::size_t n,
                                                      SlowFileReads reads = SlowFileReads::TakeWhatIsThere);

// The same, telling only whether the file could be opened. Free to ignore:
// a drop loads what it can and redraws either way.
inline bool readFilePrefix(const std::string& path, std::uint8_t* buffer, std::size_t n) {
    return readFilePrefixCount(path, buffer, n).ok();
}

// Whether a load would find the file: it opens for reading and is no folder.
inline bool fileOpens(const std::string& path) { return readFilePrefixCount(path, nullptr, 0).ok(); }

// The first n bytes and whether the file holds more: with probe, one byte
// beyond them is read to know, and nothing after it. A read that fails once
// the file is open (EIO, say) is a Reading failure.
struct FileStart {
    std::size_t count = 0;
    bool longer = false;
};
[[nodiscard]] Result<FileStart> readFileStart(const std::string& path, std::uint8_t* buffer, std::size_t n,
                                              SlowFileReads reads, bool probe = true);

}  // namespace blokaro
