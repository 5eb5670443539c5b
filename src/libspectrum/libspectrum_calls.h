#pragma once
// libspectrum set up once per process, its messages kept instead of printed.
#include <libspectrum.h>

#include <string>

namespace blokaro {

// Initialises libspectrum on the first call, from any thread, with its
// error hook set first: every caller of the project's starts it here, so
// that libspectrum never prints a message of its own. Returns what the
// start gave (LIBSPECTRUM_ERROR_NONE once it is started).
libspectrum_error useLibspectrum();

// The last error libspectrum reported on this thread, then forgotten; empty
// when it reported none.
std::string takeLibspectrumError();

}  // namespace blokaro
