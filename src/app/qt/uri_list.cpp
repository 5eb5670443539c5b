/*
 * Splits a dropped URI list into lines, checks each for a local file: address and decodes its path
 * to raw bytes. An entry that fails a check is left out on its own, and the others still count.
 * droppedFileNames tries this list first and turns to Qt's own URL list only when no path came out
 * of it.
 */
#include "app/qt/uri_list.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <optional>

namespace blokaro {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '%' that does not start a valid escape is kept as it is.
std::string percentDecode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: %41 becomes the byte 0x41, while a closing %4 is
        // copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string> localPathOf(std::string_view uri) {
    constexpr std::string_view scheme = "file:";
    if (uri.size() < scheme.size() || !equalsIgnoringCase(uri.substr(0, scheme.size()), scheme)) return std::nullopt;
    std::string_view rest = uri.substr(scheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // Cut before decoding, so an escaped %3F or %23 stays in the name as ? or #.
    rest = rest.substr(0, rest.find_first_of("?#"));  // query and fragment are not part of the path
    std::string path = percentDecode(rest);
    // Checked after decoding, since %00 and %0A turn into these bytes only then.
    if (path.find('\0') != std::string::npos || path.find('\n') != std::string::npos) return std::nullopt;
    return path;
}

}  // namespace

std::vector<std::string> localFilesFromUriList(std::string_view uriList) {
    std::vector<std::string> paths;
    while (!uriList.empty()) {
        const std::size_t end = uriList.find('\n');
        // Without a line feed end is npos, and substr then takes all that is left.
        std::string_view line = uriList.substr(0, end);
        uriList = end == std::string_view::npos ? std::string_view{} : uriList.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (auto path = localPathOf(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

std::string droppedFileNames(const QMimeData& data) {
    // The view passed on points into this array, which must therefore outlive the call.
    const QByteArray uriList = data.data(QStringLiteral("text/uri-list"));
    std::vector<std::string> paths =
        localFilesFromUriList(std::string_view(uriList.constData(), static_cast<std::size_t>(uriList.size())));
    if (paths.empty()) {
        // Some sources only hand over URLs; their names went through text already.
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    std::string joined;
    for (const std::string& path : paths) {
        // Names from the URL list have not passed localPathOf, and a line feed inside one would
        // read as two names.
        if (path.empty() || path.find('\n') != std::string::npos) continue;
        if (!joined.empty()) joined.push_back('\n');
        joined += path;
    }
    return joined;
}

}  // namespace blokaro
