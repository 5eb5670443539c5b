#pragma once
// Screens made up for the benchmarks, and a scratch folder for their files.
#include <filesystem>
#include <string>
#include <vector>

#include "model/screen.h"

namespace blokaro::bench {

// count different screens: dithered gradients under noise, every colour and
// brightness; with flashing, a few cells of each have the flash bit set.
std::vector<ScreenImage> generatedScreens(std::size_t count, bool flashing);

// A folder under the temporary directory, removed with its files on exit.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline constexpr std::size_t ScreenCount = 16;

}  // namespace blokaro::bench
