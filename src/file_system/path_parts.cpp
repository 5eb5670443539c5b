#include "file_system/path_parts.h"

#include <sys/stat.h>
#include <unistd.h>

namespace blokaro {

PathParts splitAtLastSlash(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string{}, path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

namespace {

// The kernel gives up after 40 links as well.
constexpr int MaxLinkHops = 40;

bool readLinkText(const std::string& path, std::string& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        // A result that fills the buffer may have been cut short: try a bigger one.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            text = buffer;
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

bool followFinalLinks(const std::string& path, std::string& resolved) {
    std::string current = path;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = current;
            return true;
        }
        std::string text;
        if (!readLinkText(current, text) || text.empty()) {
            return false;
        }
        // A relative link is relative to the folder that holds the link.
        current = text.front() == '/' ? text : joinPath(folderOf(current), text);
    }
    return false;
}

std::string folderOf(const std::string& path) {
    std::string folder = splitAtLastSlash(path).folder;
    return folder.empty() ? std::string(".") : folder;
}

std::string nameOf(const std::string& path) { return splitAtLastSlash(path).name; }

std::string joinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

}  // namespace blokaro
