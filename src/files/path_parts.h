#pragma once
// Splitting a path into its folder and its last element, on the bytes alone.
#include <string>

namespace blokaro {

struct PathParts {
    std::string folder;  // empty when the path has no '/'; "/" for the root
    std::string name;    // empty when the path ends with '/'
};

// Splits at the last '/': "/a/b/c" gives "/a/b" and "c", "/c" gives "/" and
// "c", "c" gives "" and "c", "a/" gives "a" and "".
PathParts splitAtLastSlash(const std::string& path);

}  // namespace blokaro
