#pragma once
// A private folder for a test's files, and whole-file byte helpers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace blokaro::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // Sorted names of everything in the folder, hidden ones included.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

// Runs the test inside a folder and returns to the previous one afterwards.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Sorted names in any folder, hidden ones included; empty when it cannot be read.
std::vector<std::string> entriesIn(const std::filesystem::path& folder);

// The whole file; empty when it cannot be read.
Bytes readBytes(const std::filesystem::path& file);
// Creates or replaces the file with exactly these bytes.
void writeBytes(const std::filesystem::path& file, const Bytes& bytes);

}  // namespace blokaro::test
