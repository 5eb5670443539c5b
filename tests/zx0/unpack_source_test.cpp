// The decompressor's source as coders get it assembles, with pasmo and with
// z80asm, to the bytes the project embeds.
#include <gtest/gtest.h>

#include "embedded_source.h"
#include "z80/unpack_zx0_code.h"

namespace blokaro::test {
namespace {

TEST(Zx0UnpackSource, PasmoAndZ80asmAssembleTheEmbeddedBytes) {
    expectBothAssemblersGiveEmbeddedBytes("unpack_zx0", BLOKARO_ZX0_SOURCE_DIR, z80::unpack_zx0_code);
}

}  // namespace
}  // namespace blokaro::test
