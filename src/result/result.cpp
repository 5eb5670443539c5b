#include "result/result.h"

#include <cstring>

namespace blokaro {

std::string Failure::reason() const { return error != 0 ? std::strerror(error) : detail; }

}  // namespace blokaro
