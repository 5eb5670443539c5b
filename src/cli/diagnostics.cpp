/*
 * Writes the command line's messages to one error stream and records in failed_ whether any of
 * them was a failure. The message methods first erase a drawn progress line, then write their own
 * line and flush it; failWith and failWithError only build a reason and end in fail. File names
 * are escaped by printableName on the way out, while reasons and other text are written as given.
 * Progress drawing stays idle until showProgress has stored a clock.
 */
#include "cli/diagnostics.h"

#include <cerrno>
#include <cstring>

#include "spectrum_words/spectrum_words.h"

namespace blokaro::cli {

namespace {

// Length of the valid UTF-8 sequence at text[at], 0 when there is none
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t utf8SequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // These bounds apply to the second byte only; four lead bytes narrow them, and later bytes
    // keep the full 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only spell values below 0x80 in two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 A0 80 is U+0800, the first value that needs three bytes.
        if (lead == 0xE0) low = 0xA0;
        // ED 9F BF is U+D7FF; a second byte of 0xA0 would begin the surrogates.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        // F4 8F BF BF is U+10FFFF.
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of a name cut off
    // inside a sequence.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

void appendHexEscape(std::string& out, unsigned char byte) {
    static constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 15];
}

}  // namespace

std::string printableName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            appendHexEscape(out, c);
        } else if (c < 0x80) {
            out += name[i];
        } else if (const std::size_t length = utf8SequenceAt(name, i); length != 0) {
            // C1 controls (U+0080 to U+009F) move the cursor on some terminals.
            if (c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) {
                // U+0085, stored as C2 85, comes out as \xc2\x85.
                appendHexEscape(out, c);
                appendHexEscape(out, static_cast<unsigned char>(name[i + 1]));
            } else {
                out.append(name, i, length);
            }
            i += length;
            continue;
        } else {
            // Only this byte is consumed, so E2 followed by 'A' gives \xe2A and the letter
            // survives.
            appendHexEscape(out, c);
        }
        ++i;
    }
    return out;
}

void Diagnostics::showProgress(ProgressClock clock) {
    clock_ = std::move(clock);
    progressStart_ = clock_();
}

void Diagnostics::progress(const std::string& text) {
    if (!clock_) return;
    // Kept before the time limits are tested, so finishProgress can show the latest text even when
    // it was never drawn.
    progressText_ = text;
    const auto now = clock_();
    if (now - progressStart_ < std::chrono::seconds(1)) return;
    if (progressShown_ && now - progressDrawn_ < std::chrono::milliseconds(100)) return;
    progressDrawn_ = now;
    progressShown_ = true;
    // The carriage return restarts the line and the escape sequence erases what a longer earlier
    // text left behind.
    err_ << "\rblokaro-cli: " << text << "\033[K";
    err_.flush();
}

void Diagnostics::finishProgress() {
    if (!progressShown_) return;
    err_ << "\rblokaro-cli: " << progressText_ << "\033[K\n";
    err_.flush();
    progressShown_ = false;
}

void Diagnostics::clearProgress() {
    if (!progressShown_) return;
    err_ << "\r\033[K";
    // Once this is false, the next progress call skips the 100 ms wait and redraws the line below
    // the message.
    progressShown_ = false;
}

void Diagnostics::fail(const std::string& file, const std::string& reason) {
    clearProgress();
    failed_ = true;
    err_ << "blokaro-cli: " << printableName(file) << ": " << reason << '\n';
    err_.flush();
}

void Diagnostics::failText(const std::string& text) {
    clearProgress();
    failed_ = true;
    err_ << "blokaro-cli: " << text << '\n';
    err_.flush();
}

std::string inputFailureText(const Failure& failure) {
    if (const SpectrumRefusal* refusal = spectrumRefusalOf(failure))
        return spectrumRefusalText(*refusal, failure.detail);
    return failure.detail;
}

void Diagnostics::failWithError(const std::string& file, const char* what, int error) {
    // An error of 0 would read as success, so it is reported as an I/O error.
    fail(file, std::string(what) + ": " + std::strerror(error != 0 ? error : EIO));
}

void Diagnostics::failWith(const std::string& file, const Failure& failure) {
    switch (failure.what) {
    case Failed::Opening:
        return failWithError(file, CannotOpen, failure.error);
    case Failed::Reading:
        return failWithError(file, CannotRead, failure.error);
    case Failed::Input:
    case Failed::Unrecognised:
        return fail(file, inputFailureText(failure));
    case Failed::Creating:
    case Failed::Writing:
    case Failed::Replacing:
        return fail(file, std::string(CannotWrite) + ": " + failure.explanation());
    case Failed::Memory:
        return fail(file, "out of memory");
    }
}

// Leaves failed_ alone, so warnings do not affect anyFailed.
void Diagnostics::warn(const std::string& file, const std::string& text) {
    clearProgress();
    err_ << "blokaro-cli: warning: " << printableName(file) << ": " << text << '\n';
    err_.flush();
}

}  // namespace blokaro::cli
