/*
 * Routes libspectrum's error reports into a string kept per thread, which must be taken on the
 * thread that made the failing call.
 */
#include "libspectrum/libspectrum_calls.h"

#include <cstdarg>
#include <cstdio>

namespace blokaro {

namespace {

// The batch reads files on several threads: each keeps its own last message.
thread_local std::string lastError;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
libspectrum_error keepError(libspectrum_error error, const char* format, va_list arguments) {
    // A warning leaves the message already kept untouched.
    if (error == LIBSPECTRUM_ERROR_WARNING) return error;
    char text[256];
    // Longer messages are cut to 255 characters and the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    lastError = text;
    return error;
}
#pragma GCC diagnostic pop

}  // namespace

libspectrum_error useLibspectrum() {
    // Threads racing here wait for one initialisation; a failed result is kept, not retried.
    static const libspectrum_error started = [] {
        libspectrum_error_function = keepError;
        return libspectrum_init();
    }();
    return started;
}

std::string takeLibspectrumError() {
    std::string error;
    error.swap(lastError);
    return error;
}

}  // namespace blokaro
