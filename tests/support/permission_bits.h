#pragma once
// Makes a process obey files' permission bits even when it runs as root.

namespace blokaro::test {

// Drops the capabilities that let root read, write and search past a file's
// permission bits and owner (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH,
// CAP_FOWNER): from the process's own sets and from its bounding set, so a
// program it then executes does not get them back. The process stays uid 0,
// so it still reaches every file its owner may reach, wherever the tree and
// the scratch folders are. For a forked child only: the drop is for good.
// False when a capability is still in force afterwards.
bool obeyPermissionBits();

}  // namespace blokaro::test
