/*
 * Lays out a 48K memory image with the player's code, its parameters and the frames. buildProgram
 * picks a packing and checks that the frames fit; only then does baseImage place the code and the
 * common parameters, after which the frames and their addresses are added. The addresses come from
 * the assembled player's symbols, so the layout follows that code.
 */
#include "program/program_image.h"

#include <algorithm>
#include <vector>

#include "z80/chunk_player_code.h"
#include "zx0/zx0_packer.h"

namespace blokaro {

namespace {

namespace symbols = z80::chunk_player_code_symbols;

constexpr std::uint16_t CodeStart = symbols::play;
// The player's end wraps to 0 when its code reaches 65536: it must stay below.
static_assert(symbols::player_end > symbols::play, "the player does not fit below 65536");
constexpr std::uint32_t FramesEnd = symbols::player_frames_end;

void put(ProgramImage& image, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    // Nothing here checks the range: the caller must keep address and address plus size within
    // RamStart to 65536.
    std::copy(bytes.begin(), bytes.end(), image.ram.begin() + (address - RamStart));
}

void putByte(ProgramImage& image, std::uint32_t address, int value) {
    image.ram[address - RamStart] = static_cast<std::uint8_t>(value);
}

// Low byte first, the order in which the Z80 reads words.
void putWord(ProgramImage& image, std::uint32_t address, std::uint32_t value) {
    putByte(image, address, static_cast<int>(value & 0xFF));
    putByte(image, address + 1, static_cast<int>((value >> 8) & 0xFF));
}

// How many frames from the first fit below `limit` when frame i takes sizes[i] bytes from `start` on.
std::size_t framesFitting(const std::vector<std::size_t>& sizes, std::uint32_t start, std::uint32_t limit) {
    std::uint64_t end = start;
    std::size_t count = 0;
    for (const std::size_t size : sizes) {
        end += size;
        // Ending exactly at the limit still fits. Sizes 100 and 200 from 1000 with limit 1250 end
        // at 1100 and 1300, so the count is 1.
        if (end > limit) break;
        ++count;
    }
    return count;
}

ProgramImage baseImage(std::size_t frameCount, const ProgramOptions& options, FramePacking packing) {
    ProgramImage image;
    // The code goes in before the parameters, so that copying it cannot overwrite a value already
    // set.
    put(image, CodeStart, z80::chunk_player_code);
    image.entry = symbols::play;
    image.codeStart = CodeStart;
    image.codeEnd = symbols::player_end;
    image.framesStart = symbols::player_frames;
    image.border = options.border;
    image.packing = packing;
    image.frameCount = frameCount;
    putWord(image, symbols::param_frames, static_cast<std::uint32_t>(frameCount));
    putByte(image, symbols::param_packed, packing == FramePacking::Zx0 ? 1 : 0);
    putByte(image, symbols::param_fps, options.fps);
    putByte(image, symbols::param_border, options.border);
    if (options.attributes) {
        put(image, RamStart + ScreenBitmapSize, *options.attributes);
        // 0 leaves the attributes just copied alone; 1 in the other branch has the player fill
        // them with param_attribute.
        putByte(image, symbols::param_fill, 0);
        image.attributesLoaded = true;
    } else {
        putByte(image, symbols::param_fill, 1);
        putByte(image, symbols::param_attribute, DefaultAttribute);
    }
    return image;
}

}  // namespace

// The division drops a partial frame: 10000 bytes would hold 6 frames of 1536.
std::size_t rawFrameCapacity() { return (FramesEnd - symbols::player_frames) / ChunkImageSize; }

ProgramBuild buildProgram(std::span<const ChunkImage> frames, const ProgramOptions& options) {
    ProgramBuild build;
    const bool rawFits = frames.size() <= rawFrameCapacity();
    // A packing asked for wins even when it does not fit: Raw with too many frames returns the
    // count that fits and no image.
    build.packing = options.packing.value_or(rawFits ? FramePacking::Raw : FramePacking::Zx0);
    if (build.packing == FramePacking::Raw) {
        build.framesThatFit = std::min(frames.size(), rawFrameCapacity());
        if (!rawFits) return build;
        ProgramImage image = baseImage(frames.size(), options, FramePacking::Raw);
        std::uint32_t at = symbols::player_frames;
        for (const ChunkImage& frame : frames) {
            put(image, at, frame);
            at += ChunkImageSize;
        }
        putWord(image, symbols::param_first, symbols::player_frames);
        image.framesEnd = at;
        build.image = image;
        return build;
    }

    // Streams where raw frames would be; each is unpacked into the buffer under the player.
    const std::uint32_t first = symbols::player_frames;
    // The last 1536 bytes of the frame area are set aside for the unpacked frame, so the streams
    // must end at or before this address.
    constexpr std::uint32_t Buffer = FramesEnd - ChunkImageSize;
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<std::size_t> sizes;
    std::uint64_t end = first;
    for (const ChunkImage& frame : frames) {
        streams.push_back(zx0::pack(frame));
        sizes.push_back(streams.back().size());
        end += sizes.back();
        // The stream that went over is already in sizes, so framesFitting stops at it and the
        // build returns before using the incomplete list.
        if (end > Buffer) break;  // the rest cannot fit either: no need to pack them
    }
    build.framesThatFit = framesFitting(sizes, first, Buffer);
    if (build.framesThatFit < frames.size()) return build;
    ProgramImage image = baseImage(frames.size(), options, FramePacking::Zx0);
    std::uint32_t at = first;
    for (const auto& stream : streams) {
        // Only the first stream's address is passed on, with no lengths, so the streams must
        // follow each other without gaps.
        put(image, at, stream);
        at += static_cast<std::uint32_t>(stream.size());
    }
    putWord(image, symbols::param_first, first);
    putWord(image, symbols::param_buffer, Buffer);
    image.framesEnd = at;
    build.image = image;
    return build;
}

}  // namespace blokaro
