#pragma once
// What the fuzz targets share: a private folder for the files an input
// becomes, and a reader that takes an input apart from its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace blokaro::fuzz {

using Bytes = std::vector<std::uint8_t>;

// One folder under the system's temporary folder for the whole run, removed
// at exit. Targets work only inside it.
const std::string& scratchFolder();
std::string scratchPath(const std::string& name);

// Creates or replaces the file; aborts when it cannot, since the run is then useless.
void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
Bytes readFile(const std::string& path);
// Sorted paths in the scratch folder and its folders, relative to it,
// hidden ones included.
std::vector<std::string> scratchEntries();
// Empties the scratch folder.
void clearScratch();

// The choices of an input are read from its last bytes, so that a plain
// picture file is a meaningful input too: its front stays the file content.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The next byte from the end; 0 once the input is used up.
    std::uint8_t takeByteFromEnd();
    // Up to count bytes from the end, in their order in the input.
    Bytes takeBytesFromEnd(std::size_t count);
    const std::uint8_t* rest() const { return data_; }
    std::size_t restSize() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A finding: prints what broke and aborts, so libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);
inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

}  // namespace blokaro::fuzz
