/*
 * Cuts a path at its last slash into folder and name, without touching the disk.
 */
#include "files/path_parts.h"

namespace blokaro {

PathParts splitAtLastSlash(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string{}, path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace blokaro
