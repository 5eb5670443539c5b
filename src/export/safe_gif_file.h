#pragma once
// The file of a GIF stream, by the save rule: the writer's bytes go to a
// temporary file beside the output, which replaces it only when the caller
// commits after a complete export.
#include <memory>
#include <string>

#include "export/safe_file.h"
#include "gif/byte_sink.h"

namespace blokaro {

// Made before the GifWriter that uses its opener, so that it outlives the sink.
class SafeGifFile {
public:
    // For GifWriter: opens the save of the path the writer is given. Closing
    // the sink finishes the file (flush, sync, close) and reports any failure
    // as the stream's close; the target is still untouched then.
    SinkOpener opener();

    // Puts the finished file in place. Without a commit, the temporary file
    // goes when this object goes, and the old output stays as it was.
    SaveResult commit();

    // The output the writer opened; empty before.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<SafeFileSave> save_;
};

}  // namespace blokaro
