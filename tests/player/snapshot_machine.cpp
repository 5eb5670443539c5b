/*
 * Puts a Z80 machine into the state a snapshot file describes, and builds the screen memory that a
 * test compares with it. libspectrum parses the bytes, then RAM goes in by bank number on a 128K
 * or by address on a 48K, and the registers follow. A file that cannot be read, or that is for
 * another machine, ends in std::runtime_error. The expected screen needs no machine: it is
 * computed from the frame and attributes alone.
 */
#include "player/snapshot_machine.h"

#include <libspectrum.h>

#include <memory>
#include <span>
#include <stdexcept>

namespace blokaro::test {

// AF, BC, DE, HL, IX and the alternate set are not copied, so they keep what the machine already
// held.
void startFromSnapshot(Z80Machine& machine, const std::vector<std::uint8_t>& file, ProgramFile kind) {
    if (libspectrum_init() != LIBSPECTRUM_ERROR_NONE) throw std::runtime_error("libspectrum_init failed");
    const std::unique_ptr<libspectrum_snap, decltype(&libspectrum_snap_free)> snap(libspectrum_snap_alloc(),
                                                                                   libspectrum_snap_free);
    // Whatever is not Sna is read as .z80, so a Tap must not be passed here.
    const libspectrum_id_t type = kind == ProgramFile::Sna ? LIBSPECTRUM_ID_SNAPSHOT_SNA : LIBSPECTRUM_ID_SNAPSHOT_Z80;
    if (libspectrum_snap_read(snap.get(), file.data(), file.size(), type, nullptr) != LIBSPECTRUM_ERROR_NONE)
        throw std::runtime_error("the snapshot does not read back");
    // A 128K .sna names no machine: libspectrum reads that form as a
    // Pentagon's (and snapconv keeps it so in a .z80 made from one).
    const libspectrum_machine read = libspectrum_snap_machine(snap.get());
    if (read == LIBSPECTRUM_MACHINE_128 || read == LIBSPECTRUM_MACHINE_PENT) {
        if (machine.frameLength() != Ula128.frameTStates) throw std::runtime_error("a 128K snapshot on a 48K");
        machine.setPaging(libspectrum_snap_out_128_memoryport(snap.get()));
        for (int bank = 0; bank < 8; ++bank)
            machine.loadBank(bank, std::span<const std::uint8_t>(libspectrum_snap_pages(snap.get(), bank), 0x4000));
    } else {
        if (libspectrum_snap_machine(snap.get()) != LIBSPECTRUM_MACHINE_48)
            throw std::runtime_error("not a 48K or 128K snapshot");
        // libspectrum numbers the 48K's RAM by 128K bank: 5 goes to 4000h, 2 to 8000h and 0 to
        // C000h.
        constexpr int Pages[] = {5, 2, 0};
        for (std::size_t i = 0; i < 3; ++i)
            machine.load(static_cast<std::uint16_t>(0x4000 * (i + 1)),
                         std::span<const std::uint8_t>(libspectrum_snap_pages(snap.get(), Pages[i]), 0x4000));
    }
    machine.set(Z80Machine::Register::sp, libspectrum_snap_sp(snap.get()));
    machine.set(Z80Machine::Register::iy, libspectrum_snap_iy(snap.get()));
    machine.set(Z80Machine::Register::i, libspectrum_snap_i(snap.get()));
    machine.set(Z80Machine::Register::im, libspectrum_snap_im(snap.get()));
    machine.set(Z80Machine::Register::iff1, libspectrum_snap_iff1(snap.get()));
    machine.set(Z80Machine::Register::iff2, libspectrum_snap_iff2(snap.get()));
    machine.setPc(libspectrum_snap_pc(snap.get()));
}

ScreenImage expectedScreen(const ChunkImage& frame, const std::optional<std::array<std::uint8_t, 768>>& attributes) {
    ScreenImage screen{};
    chunkToScreenBitmap(frame, screen.data());
    for (std::size_t i = 0; i < ScreenAttributeCount; ++i)
        screen[ScreenBitmapSize + i] = attributes ? (*attributes)[i] : DefaultAttribute;
    return screen;
}

}  // namespace blokaro::test
