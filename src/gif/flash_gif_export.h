#pragma once
// Exports a screen file on disk as a GIF beside it: a still GIF87a image, or
// a looping two-frame GIF89a animation when any cell flashes.
#include <optional>
#include <string>

#include "gif/gif_writer.h"
#include "gif/message_sink.h"
#include "model/screen.h"

namespace blokaro {

// Reads the file findScreenFile picks and writes the GIF named by
// gifNameFor. 0 on success; 1 on failure, after one message has gone to
// messages.
[[nodiscard]] int exportFlashGif(const std::string& path, MessageSink& messages);

// The same through a writer the caller made (its sink opener and allocator).
// The writer holds no stream afterwards.
[[nodiscard]] int exportFlashGif(const std::string& path, MessageSink& messages, GifWriter& writer);

// The GIF of a screen already read, as outputName: the second half of the
// export, for screens that come out of other files.
[[nodiscard]] int writeFlashGif(const ScreenImage& screen, const std::string& outputName, MessageSink& messages,
                                GifWriter& writer);

// The names the export tries for path, in order: path, path + ".scr" and
// path + ".SCR". The first that accepts takes, or none.
template <typename Accepts>
std::optional<std::string> lookUpScreenFile(const std::string& path, Accepts accepts) {
    for (const char* suffix : {"", ".scr", ".SCR"}) {
        std::string name = path + suffix;
        if (accepts(name)) return name;
    }
    return std::nullopt;
}

// The file the export reads: the first of those names that opens (a folder
// does not); none when none does.
[[nodiscard]] std::optional<std::string> findScreenFile(const std::string& path);

// "x.scr" -> "x.gif", "x.SCR" -> "x.GIF" (case-sensitive, names of at least
// four characters), anything else gets ".gif" appended.
std::string gifNameFor(const std::string& inputName);

}  // namespace blokaro
