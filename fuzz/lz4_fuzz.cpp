// The LZ4 packer and the stream reader on arbitrary bytes: a packed input
// comes back whole from the reader, within the block's size bound; an
// arbitrary stream is read or refused, never read past, and what it holds,
// packed again, comes back too.
#include <algorithm>
#include <cstdlib>
#include <span>

#include "fuzz_support.h"
#include "lz4/lz4_packer.h"

using namespace blokaro;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void roundTrip(std::span<const std::uint8_t> input) {
    const Result<std::vector<std::uint8_t>> stream = lz4::tryPack(input);
    check(stream.ok());
    // Literals alone would take this much: the parse never does worse.
    check(stream.value().size() <= 1 + input.size() + lz4::lengthBytes(input.size()) + lz4::EndMarkBytes);
    const Result<std::vector<std::uint8_t>> back = lz4::tryUnpack(stream.value());
    check(back.ok() && std::equal(back.value().begin(), back.value().end(), input.begin(), input.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader reader(data, size);
    const bool asStream = (reader.takeByteFromEnd() & 1) != 0;
    // A few KB, as the player's frames are: the parse's search is quadratic.
    const std::span<const std::uint8_t> rest(reader.rest(), std::min<std::size_t>(reader.restSize(), 8192));
    if (!asStream) {
        roundTrip(rest);
        return 0;
    }
    const Result<std::vector<std::uint8_t>> unpacked = lz4::tryUnpack(rest);
    if (!unpacked) {
        check(unpacked.failure().what == Failed::Input);
        return 0;
    }
    if (unpacked.value().size() <= 8192) roundTrip(unpacked.value());
    return 0;
}
