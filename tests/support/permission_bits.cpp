/*
 * Reads the capability sets from the kernel, clears three capabilities in them and writes them
 * back. The bounding set is handled separately through prctl, one capability at a time. Success is
 * reported only after a second read.
 */
#include "permission_bits.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

namespace blokaro::test {

namespace {

constexpr std::array<int, 3> PermissionOverrides = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

using CapabilitySets = std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>;

bool readSets(CapabilitySets& sets) {
    // Pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, sets.data()) == 0;
}

bool writeSets(CapabilitySets& sets) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, sets.data()) == 0;
}

}  // namespace

bool obeyPermissionBits() {
    CapabilitySets sets{};
    if (!readSets(sets)) return false;
    const auto holds = [&sets](int capability) {
        // Each set spans two 32-bit words: CAP_FOWNER, number 3, is mask 8 in word 0.
        return (sets[static_cast<std::size_t>(CAP_TO_INDEX(capability))].effective & CAP_TO_MASK(capability)) != 0;
    };
    // The bounding set first, while CAP_SETPCAP is there to drop from it. A
    // user other than root gains nothing from it when it executes a program.
    for (const int capability : PermissionOverrides) {
        const bool bounded = ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) == 1;
        if (bounded && holds(CAP_SETPCAP) && ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
        // Without CAP_SETPCAP the drop is skipped, which counts as failure only for effective uid
        // 0.
        if (bounded && ::geteuid() == 0 && ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) == 1) return false;
    }
    for (const int capability : PermissionOverrides) {
        const auto bit = static_cast<__u32>(CAP_TO_MASK(capability));
        auto& set = sets[static_cast<std::size_t>(CAP_TO_INDEX(capability))];
        set.effective &= ~bit;
        // The kernel rejects an effective capability that is not permitted, so both bits go
        // together.
        set.permitted &= ~bit;
        set.inheritable &= ~bit;
    }
    // Reading back makes holds() test what the kernel kept, not the local edit.
    if (!writeSets(sets) || !readSets(sets)) return false;
    for (const int capability : PermissionOverrides)
        if (holds(capability)) return false;
    return true;
}

}  // namespace blokaro::test
