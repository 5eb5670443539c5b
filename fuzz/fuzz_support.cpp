/*
 * Gives the fuzz targets their files and failure reports. The scratch folder is created on the
 * first call that needs its path, and paths, listings and clearing all go through that same call.
 * The input reader touches no files and only lowers its size, so the front of the input stays in
 * place.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace blokaro::fuzz {

namespace {

namespace fs = std::filesystem;

struct ScratchFolderOwner {
    std::string path;
    ScratchFolderOwner() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be writable and
        // afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "blokaro-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch folder");
        path = pattern;
    }
    ~ScratchFolderOwner() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& scratchFolder() {
    static const ScratchFolderOwner owner;
    return owner.path;
}

std::string scratchPath(const std::string& name) { return scratchFolder() + "/" + name; }

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) fail("cannot write " + path);
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that does not open gives empty bytes, just as an empty file does.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> scratchEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(scratchFolder()))
        names.push_back(fs::relative(entry.path(), scratchFolder()));
    std::sort(names.begin(), names.end());
    return names;
}

void clearScratch() {
    for (const auto& entry : fs::directory_iterator(scratchFolder())) fs::remove_all(entry.path());
}

std::uint8_t InputReader::takeByteFromEnd() {
    if (size_ == 0) return 0;
    --size_;
    return data_[size_];
}

Bytes InputReader::takeBytesFromEnd(std::size_t count) {
    // With 10 bytes left and a count of 4, this returns bytes 6 to 9 and leaves 6.
    count = std::min(count, size_);
    size_ -= count;
    return Bytes(data_ + size_, data_ + size_ + count);
}

void fail(const std::string& what) {
    std::cerr << "finding: " << what << std::endl;
    std::abort();
}

}  // namespace blokaro::fuzz
