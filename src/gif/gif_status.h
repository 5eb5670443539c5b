#pragma once
// Result of every GIF writer operation that can fail.
#include <string>

namespace blokaro {

// Only the low 8 bits of a status count. A status left unchecked is a failure
// gone unnoticed, so the compiler reports every call that drops one.
// (clang-format 14 would glue the brace to the name after the attribute.)
// clang-format off
enum class [[nodiscard]] GifStatus : int {
    // clang-format on
    Ok = 0,
    CreateFailed = 1,
    WriteFailed = 2,
    OutOfMemory = 3,        // the colour table
    TablesOutOfMemory = 4,  // the LZW tables of a frame
};

// The text shown to the user for a status; unknown values name their low byte in hex.
std::string gifStatusText(GifStatus status);

}  // namespace blokaro
