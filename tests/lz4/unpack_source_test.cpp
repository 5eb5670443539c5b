// The unpacker's source as coders get it assembles, with pasmo and with
// z80asm, to the bytes the project embeds.
#include <gtest/gtest.h>

#include "embedded_source.h"
#include "z80/unpack_lz4_code.h"

namespace blokaro::test {
namespace {

TEST(Lz4UnpackSource, PasmoAndZ80asmAssembleTheEmbeddedBytes) {
    expectBothAssemblersGiveEmbeddedBytes("unpack_lz4", BLOKARO_LZ4_SOURCE_DIR, z80::unpack_lz4_code);
}

}  // namespace
}  // namespace blokaro::test
