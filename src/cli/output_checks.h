#pragma once
// Refusals that keep a command from destroying what it reads: an OUTPUT
// that is one of the INPUTs, an OUTPUT named for another kind of file, two
// outputs of a batch that lead to one file.
#include <optional>
#include <string>
#include <vector>

#include "files/picture_file_rules.h"

namespace blokaro::cli {

// Where a write to path lands, links followed: the existing regular file
// (its device and inode), else the path it would create, made absolute.
// Empty for what a save writes in place (a device, a FIFO), which no other
// output can destroy.
std::string outputDestination(const std::string& path);

// The device and inode of a regular file (links followed) as outputDestination
// gives them; empty for anything else.
std::string inputIdentity(const std::string& path);

// "" or why not: an output that is the same file as an input (same device
// and inode, links followed). Inputs that are not regular files are skipped.
[[nodiscard]] std::string sameFileProblem(const std::vector<std::string>& inputs,
                                          const std::vector<std::string>& outputs);

// The refusal's words for an output that is an input.
std::string sameFileText(const std::string& output, const std::string& input);

// "" or why not: OUTPUT's extension names another kind of file than the
// picture written (.png, .jpg, .jpeg, .gif, .bmp, a tape's or snapshot's
// .tap, .tzx, .pzx, .csw, .wav, .sna, .z80 or .szx, and .scr for a chunk
// picture or .chk for a screen, in any case). No extension is fine.
[[nodiscard]] std::string outputKindProblem(const std::string& output, PictureKind writes);

// "" or why not: an existing OUTPUT that is a tape, snapshot or +3DOS file
// by its content, which a bare picture written over it would destroy (the
// same-file refusal when it is INPUT).
[[nodiscard]] std::string spectrumOutputProblem(const std::string& input, const std::string& output);

// "" or why not: split's NAME must end in a file name, not be empty, end in
// '/' or be "." or "..".
[[nodiscard]] std::string splitNameProblem(const std::string& name);

}  // namespace blokaro::cli
