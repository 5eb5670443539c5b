#pragma once
// Refusals that keep a command from destroying what it reads or what the
// user made: an OUTPUT that is one of the INPUTs, an OUTPUT named for another
// kind of file, an existing OUTPUT of another kind, two outputs of a batch
// that lead to one file.
#include <optional>
#include <string>
#include <vector>

#include "cli/usage_errors.h"
#include "file_system/picture_file_rules.h"
#include "image/image_decoder.h"

namespace blokaro::cli {

// Where a write to path lands, links followed: the existing regular file
// (its device and inode), else the path it would create, made absolute.
// Empty for what a save writes in place (a device, a FIFO), which no other
// output can destroy.
std::string outputDestination(const std::string& path);

// The device and inode of a regular file (links followed) as outputDestination
// gives them; empty for anything else.
std::string inputIdentity(const std::string& path);

// Nothing, or the usage error (usage_errors.h) that says why not: an output that is the same file as an input (same
// device and inode, links followed). Inputs that are not regular files are skipped.
[[nodiscard]] Result<void> sameFileProblem(const std::vector<std::string>& inputs,
                                           const std::vector<std::string>& outputs);

// The refusal's words for an output that is an input.
std::string sameFileText(const std::string& output, const std::string& input);

// Nothing, or the usage error (usage_errors.h) that says why not: OUTPUT's extension names another kind of file than
// the picture written (a picture's of the decoders' table, a tape's or snapshot's of the Spectrum formats' table,
// sampled tapes' too, and .scr for a chunk picture or .chk for a screen, in any case). No extension is fine.
[[nodiscard]] Result<void> outputKindProblem(const std::string& output, PictureKind writes);

// What a command writes into an OUTPUT, for the rule that no command
// replaces a file of another kind unasked.
struct Written {
    enum class Kind {
        ChunkPictures,  // 1536 bytes each
        Screens,        // 6912 bytes each
        Image,          // a PNG, JPEG, BMP or GIF picture of the kind below
        Text,           // assembler or C source
        RawBytes,       // a layout's bytes, a ZX0 stream, a bitmap or attributes
        Program,        // a tape or snapshot that plays chunk frames
    };
    Kind kind;
    ImageKind image = ImageKind::Png;
};

// Nothing, or the usage error (usage_errors.h) that says why not: output is an existing regular file whose content is a
// kind the programs read (a chunk picture or screen by its name or size, a picture by its signature, a SpectrumFile by
// its content) and the command would replace it with another kind. The same kind stays allowed where
// the old file is one the command writes: a raw layout over a bare picture known by its size, a program over a tape or
// snapshot that a program wrote. force lets any kind go, but an output that is one of the inputs is refused as the
// input it is.
[[nodiscard]] Result<void> replacementProblem(const std::string& output, const Written& written,
                                              const std::vector<std::string>& inputs, bool force);

// Nothing, or the usage error (usage_errors.h) that says why not: split's NAME must end in a file name, not be empty,
// end in
// '/' or be "." or "..".
[[nodiscard]] Result<void> splitNameProblem(const std::string& name);

}  // namespace blokaro::cli
