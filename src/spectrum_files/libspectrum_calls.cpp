/*
 * Routes libspectrum's error callback into a string per thread, which takeLibspectrumError
 * empties, so a message has to be fetched on the thread whose call failed.
 */
#include "spectrum_files/libspectrum_calls.h"

#include <libspectrum.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace blokaro {

namespace {

// The batch reads files on several threads: each keeps its own last message.
thread_local std::string lastError;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
libspectrum_error keepError(libspectrum_error error, const char* format, va_list arguments) {
    // A warning leaves an earlier error's message in place; an error's text is cut to 255
    // characters.
    if (error == LIBSPECTRUM_ERROR_WARNING) return error;
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    lastError = text;
    return error;
}
#pragma GCC diagnostic pop

}  // namespace

void useLibspectrum() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Set before libspectrum_init, so that an error during initialisation is kept too.
        libspectrum_error_function = keepError;
        libspectrum_init();
    });
}

std::string takeLibspectrumError() {
    std::string error;
    error.swap(lastError);
    return error;
}

}  // namespace blokaro
