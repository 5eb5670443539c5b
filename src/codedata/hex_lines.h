#pragma once
// Hexadecimal bytes and byte lines shared by the text writers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace blokaro {

inline constexpr std::size_t BytesPerLine = 16;

// Two upper-case hexadecimal digits.
inline void appendHexByte(std::string& out, std::uint8_t byte) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    out += Digits[byte >> 4];
    out += Digits[byte & 15];
}

// Appends "prefix" followed by the bytes, each as marker + two upper-case hex
// digits + suffix, joined by separator, 16 a line, each line ending in
// lineEnd except that the last line of all ends in lastLineEnd.
inline void appendHexLines(std::string& out, std::span<const std::uint8_t> bytes, const char* prefix,
                           const char* marker, const char* separator, const char* lineEnd, const char* lastLineEnd) {
    for (std::size_t start = 0; start < bytes.size(); start += BytesPerLine) {
        out += prefix;
        const std::size_t end = std::min(bytes.size(), start + BytesPerLine);
        for (std::size_t i = start; i < end; ++i) {
            if (i > start) out += separator;
            out += marker;
            appendHexByte(out, bytes[i]);
        }
        out += end == bytes.size() ? lastLineEnd : lineEnd;
    }
}

}  // namespace blokaro
