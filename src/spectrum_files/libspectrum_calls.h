#pragma once
// libspectrum set up once per process, its messages kept instead of printed.
#include <string>

namespace blokaro {

// Initialises libspectrum on the first call, from any thread.
void useLibspectrum();

// The last error libspectrum reported on this thread, then forgotten; empty
// when it reported none.
std::string takeLibspectrumError();

}  // namespace blokaro
