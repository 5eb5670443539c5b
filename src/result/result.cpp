/*
 * Words a failure from its errno or its detail, the two functions ranking these sources in
 * opposite order.
 */
#include "result/result.h"

#include <cerrno>
#include <cstring>

namespace blokaro {

std::string Failure::reason() const { return error != 0 ? std::strerror(error) : detail; }

std::string Failure::explanation() const {
    if (!detail.empty()) return detail;
    return std::strerror(error != 0 ? error : EIO);
}

}  // namespace blokaro
