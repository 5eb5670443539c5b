#include "cli/diagnostics.h"

namespace blokaro::cli {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void Diagnostics::fail(const std::string& file, const std::string& reason) {
    failed_ = true;
    err_ << "blokaro-cli: " << file << ": " << reason << '\n';
    err_.flush();
}

void Diagnostics::warn(const std::string& file, const std::string& text) {
    err_ << "blokaro-cli: warning: " << file << ": " << text << '\n';
    err_.flush();
}

std::string asOneLine(const std::string& text) {
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isBlank(text[i])) {
            line += text[i++];
            continue;
        }
        const std::size_t start = i;
        bool breaks = false;
        for (; i < text.size() && isBlank(text[i]); ++i)
            if (text[i] == '\n') breaks = true;
        if (!breaks) {
            line.append(text, start, i - start);
        } else if (!line.empty() && i < text.size()) {
            line += ' ';
        }
    }
    while (!line.empty() && isBlank(line.back())) line.pop_back();
    std::size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    return line.substr(first);
}

}  // namespace blokaro::cli
