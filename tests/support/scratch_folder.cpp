/*
 * Gives tests a folder of their own, byte helpers for whole files and a temporary change of
 * working directory. Both classes undo their work in the destructor, using error codes because an
 * exception there would end the program.
 */
#include "scratch_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace blokaro::test {

ScratchFolder::ScratchFolder() {
    // mkdtemp picks a name nobody holds and makes the folder in one step.
    std::string pattern = (std::filesystem::temp_directory_path() / "blokaro-test-XXXXXX").string();
    // mkdtemp writes the chosen letters over the X's in place, so afterwards the pattern is the
    // real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        // Without a folder of its own a test would write beside the temporary root.
        throw std::runtime_error("cannot create a scratch folder under " + pattern);
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const { return entriesIn(path_); }

std::vector<std::string> entriesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // On an error the iterator equals the end, so the loop does not run and the list stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Bytes readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The old directory is stored before the body changes it; a failed change throws, and then no
// destructor runs.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

}  // namespace blokaro::test
