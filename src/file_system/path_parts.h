#pragma once
// Paths on their bytes alone (a folder, a last element, a join), and where a
// path that ends in symbolic links leads.
#include <string>

namespace blokaro {

struct PathParts {
    std::string folder;  // empty when the path has no '/'; "/" for the root
    std::string name;    // empty when the path ends with '/'
};

// Splits at the last '/': "/a/b/c" gives "/a/b" and "c", "/c" gives "/" and
// "c", "c" gives "" and "c", "a/" gives "a" and "".
PathParts splitAtLastSlash(const std::string& path);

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
