#pragma once
// Path helpers for saving: where a save really lands and what sits beside it.
#include <string>

namespace blokaro {

// Follows symbolic links at the end of path until it names something that is
// not a link (or nothing yet). False for a link loop or an unreadable link.
[[nodiscard]] bool followFinalLinks(const std::string& path, std::string& resolved);

// "a/b" for "a/b/c", "." for a bare name, "/" for "/c".
std::string folderOf(const std::string& path);

// The part after the last '/'; empty when path ends with '/'.
std::string nameOf(const std::string& path);

// folder + '/' + name, without doubling the root's slash.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace blokaro
