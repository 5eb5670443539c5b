/*
 * Takes a screen from a file on disk to a finished GIF, reporting failures through the message
 * sink. exportFlashGif finds and reads the file, rejects a short one and hands the screen to
 * writeFlashGif, which opens the stream, sets the palette, writes the colour table, then one or
 * two frames, and closes. Each failure shows one message and returns 1; once opening has been
 * tried, it also closes or releases the stream.
 */
#include "gif/flash_gif_export.h"

#include <memory>
#include <optional>

#include "files/file_prefix.h"
#include "gif/gif_palette.h"
#include "gif/indexed_frame.h"
#include "model/screen.h"

namespace blokaro {

namespace {

// Reads the first screen's worth of the file the lookup picks.
std::optional<std::string> readScreenFile(const std::string& path, ScreenImage& screen, std::size_t& got) {
    // Reading is itself the test for accepting a name, so the file is not opened once to look and
    // again to read. A short file is accepted too and ends the lookup; got then lets the caller
    // reject it.
    return lookUpScreenFile(path, [&](const std::string& name) {
        const auto count = readFilePrefixCount(name, screen.data(), screen.size());
        if (count) got = *count;
        return count.has_value();
    });
}

// The caller's text ends in the opening bracket that this closes, as in "(Out of memory)".
std::string withStatus(const char* before, GifStatus status) { return before + gifStatusText(status) + ")\n"; }

int failFrame(GifWriter& writer, MessageSink& messages, GifStatus status) {
    // The message carries the status that stopped the frame. A close that fails as well only leads
    // to the release, so the user sees one message.
    messages.showError(withStatus("\nCannot compress GIF image (", status));
    if (writer.closeGifStream() != GifStatus::Ok) writer.releaseStream();
    return 1;
}

}  // namespace

std::optional<std::string> findScreenFile(const std::string& path) { return lookUpScreenFile(path, fileOpens); }

std::string gifNameFor(const std::string& inputName) {
    std::string name = inputName;
    if (name.ends_with(".scr")) {
        name.replace(name.size() - 3, 3, "gif");
    } else if (name.ends_with(".SCR")) {
        name.replace(name.size() - 3, 3, "GIF");
    } else {
        name += ".gif";
    }
    return name;
}

int exportFlashGif(const std::string& path, MessageSink& messages) {
    GifWriter writer;
    return exportFlashGif(path, messages, writer);
}

int exportFlashGif(const std::string& path, MessageSink& messages, GifWriter& writer) {
    auto screen = std::make_unique<ScreenImage>();
    std::size_t got = 0;
    const auto inputName = readScreenFile(path, *screen, got);
    if (!inputName) {
        const std::string name = messages.nameInText(path);
        messages.showError("Cannot find any file named\n " + name + ".scr or\n " + name + ".SCR\n so there!");
        return 1;
    }
    // A file longer than a screen passes, since only its first screen's worth is read.
    if (got < screen->size()) {
        messages.showError("\nSorry, " + messages.nameInText(*inputName) + " doesn't look like a SCR file to me!\n");
        return 1;
    }
    // The GIF is named after the file found, not the path given: "x" read from "x.scr" gives
    // "x.gif".
    return writeFlashGif(*screen, gifNameFor(*inputName), messages, writer);
}

int writeFlashGif(const ScreenImage& screen, const std::string& outputName, MessageSink& messages, GifWriter& writer) {
    const bool animated = hasFlashingCell(screen);
    GifStatus status = writer.openGifStream(outputName, ScreenWidth, ScreenHeight, 16, GifPaletteResolution, animated);
    if (status != GifStatus::Ok) {
        messages.showError(withStatus("\nCannot create GIF file (", status));
        writer.releaseStream();
        return 1;
    }
    // The entries must be set before writeColourTable puts the table out.
    for (std::size_t i = 0; i < GifPalette.size(); ++i) {
        const GifColour& colour = GifPalette[i];
        writer.setPaletteEntry(static_cast<std::uint8_t>(i), colour.red, colour.green, colour.blue);
    }
    status = writer.writeColourTable(animated);
    if (status != GifStatus::Ok) {
        // No frame can follow a colour table that did not reach the file.
        messages.showError(withStatus("\nCannot create GIF file (", status));
        if (writer.closeGifStream() != GifStatus::Ok) writer.releaseStream();
        return 1;
    }

    // One buffer serves both phases, as each fill overwrites every pixel.
    auto frame = std::make_unique<IndexedFrame>();
    status = buildIndexedFrame(writer, screen, ScreenLineOffsets, FlashPhase::AsStored, animated, *frame);
    if (status != GifStatus::Ok) return failFrame(writer, messages, status);
    if (animated) {
        status = buildIndexedFrame(writer, screen, ScreenLineOffsets, FlashPhase::Exchanged, animated, *frame);
        if (status != GifStatus::Ok) return failFrame(writer, messages, status);
    }

    // The export succeeds only if closing does too, so this status is reported like the others.
    status = writer.closeGifStream();
    if (status != GifStatus::Ok) {
        messages.showError(withStatus("\nCannot close GIF file (", status));
        writer.releaseStream();
        return 1;
    }
    return 0;
}

}  // namespace blokaro
