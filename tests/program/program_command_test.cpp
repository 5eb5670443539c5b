// blokaro-cli program: what it writes for each extension, and every refusal
// with its exit status, one line, and OUTPUT left as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "program/program_image.h"
#include "program/program_writers.h"
#include "support/scratch_folder.h"

namespace blokaro::test {
namespace {

// The i / 97 term makes the frames differ. A frame is 1536 bytes, six times 256, so i * seed alone
// would repeat exactly from frame to frame. With seed 7, byte 0 of frame 0 is 0, and byte 0 of
// frame 1 is 1536 * 7 + 15, which is 15 modulo 256.
Bytes frameBytes(std::size_t frames, std::uint8_t seed) {
    Bytes bytes(frames * ChunkImageSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * seed + i / 97);
    return bytes;
}

// Hardly compressible bytes from a linear congruential generator. The fixed seed gives the same
// bytes on each run, and a longer request begins with the bytes of a shorter one. Bits 16 to 23
// are taken because the low bits of such a generator repeat after very short periods.
Bytes noiseBytes(std::size_t frames) {
    Bytes bytes(frames * ChunkImageSize);
    std::uint32_t seed = 7;
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}

// The division drops a part frame at the end, so callers pass whole frames.
std::vector<ChunkImage> asFrames(const Bytes& bytes) {
    std::vector<ChunkImage> frames(bytes.size() / ChunkImageSize);
    for (std::size_t f = 0; f < frames.size(); ++f)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(f * ChunkImageSize), ChunkImageSize, frames[f].begin());
    return frames;
}

TEST(ProgramCommand, WritesTheLibrarysFileForEachExtensionAndRange) {
    ScratchFolder folder;
    const Bytes input = frameBytes(5, 7);
    writeBytes(folder / "anim.chk", input);
    Bytes screen(ScreenImageSize, 0);
    // The attributes count 0 to 255 three times over the 768 cells, so a copy that is one cell out
    // would not match.
    for (std::size_t i = 0; i < ScreenAttributeCount; ++i) screen[ScreenBitmapSize + i] = static_cast<std::uint8_t>(i);
    writeBytes(folder / "colours.scr", screen);

    const std::vector<ChunkImage> frames = asFrames(input);
    ProgramOptions options;
    options.fps = 12;
    options.border = 3;
    options.attributes.emplace();
    std::copy(screen.begin() + ScreenBitmapSize, screen.end(), options.attributes->begin());
    // subspan takes an offset and a count, while --frames takes a first and a last index, both
    // included: (1, 3) and 1-3 both mean frames 1, 2 and 3.
    const auto subset = std::span<const ChunkImage>(frames).subspan(1, 3);
    // The upper-case .TAP checks that the case of the extension does not matter.
    for (const auto& [name, kind] : {std::pair{"out.TAP", ProgramFile::Tap}, std::pair{"out.sna", ProgramFile::Sna},
                                     std::pair{"out.z80", ProgramFile::Z80}}) {
        const CliRun run = runCli({"program", "--fps=12", "--border=3", "--colours-from=" + folder / "colours.scr",
                                   "--frames=1-3", folder / "anim.chk", folder / name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The options built above must mirror the command line, since the two files are compared
        // byte for byte.
        EXPECT_EQ(readBytes(folder / name), programFileBytes(*buildProgram(subset, options).image, kind).value())
            << name;
    }
}

// The count a refusal names is the count that is then taken, and a rate
// below --fps is said on one line.
TEST(ProgramCommand, TakesAsManyFramesAsTheRefusalSaysFitAndSaysWhenItPlaysSlower) {
    ScratchFolder folder;
    writeBytes(folder / "noise.chk", noiseBytes(30));
    for (const char* pack : {"--pack=none", "--pack=zx0", "--pack=lz4"}) {
        const CliRun refused = runCli({"program", pack, folder / "noise.chk", folder / "out.sna"});
        ASSERT_EQ(refused.exitCode, 1) << refused.err;
        // The count follows the first ": " after "slower"; the search cannot start at the
        // beginning because the program and file names are followed by ": " too. If "slower" is
        // missing, the inner find gives npos, the outer one then gives npos as well, and the
        // assertion below stops the test.
        const std::size_t at = refused.err.find(": ", refused.err.find("slower"));
        ASSERT_NE(at, std::string::npos) << refused.err;
        // stoi stops at the first character that is not a digit, so "25 of them fit" gives 25.
        const int fit = std::stoi(refused.err.substr(at + 2));
        ASSERT_GT(fit, 1) << refused.err;
        // The range counts from 0 and includes its end. With a fit of 25, 0-24 must build and 0-25
        // must be refused, which pins the named count from both sides.
        for (const int count : {fit, fit + 1}) {
            const CliRun run = runCli(
                {"program", pack, "--frames=0-" + std::to_string(count - 1), folder / "noise.chk", folder / "out.sna"});
            EXPECT_EQ(run.exitCode, count == fit ? 0 : 1) << pack << " " << count << ": " << run.err;
        }
    }
    // Without --pack or --strict the command may choose the form and the rate. 24 noise frames
    // then still build, but with one picture every 3 TV frames, 50 / 3 = 16.7 a second, so the run
    // succeeds with a warning.
    const CliRun slower = runCli({"program", "--frames=0-23", folder / "noise.chk", folder / "out.sna"});
    EXPECT_EQ(slower.exitCode, 0) << slower.err;
    EXPECT_EQ(slower.err,
              "blokaro-cli: warning: " + folder / "noise.chk" +
                  ": frames 0-23 play at 16.7 frames a second (every 3 TV frames), not 25 frames a second (every 2 TV "
                  "frames): no form of them is drawn in time and fits in 48K (--strict refuses)\n");
}

// The counts the help gives for noise are the counts that build: raw frames
// at any rate, whole threads at 25 a second; one more of either does not.
TEST(ProgramCommand, TheHelpsCountsOfRawFramesAndWholeThreadsAreThoseThatFit) {
    struct Case {
        const char* name;
        std::size_t fit;
        bool strict;
        // An empty value leaves the choice of packing to buildProgram.
        std::optional<FramePacking> packing;
    };
    for (const Case& c : {Case{"raw", rawFrameCapacity(), false, FramePacking::Raw},
                          Case{"whole threads", wholeThreadCapacity(), true, std::nullopt}}) {
        // One frame too many is made, so the build that fits and the build that fails share their
        // first c.fit frames and differ by the last one alone.
        const std::vector<ChunkImage> frames = asFrames(noiseBytes(c.fit + 1));
        ProgramOptions options;
        // With slower off, buildProgram may not fall back to a lower rate to make the frames fit,
        // so the count holds for 25 a second.
        options.slower = !c.strict;
        options.packing = c.packing;
        const ProgramBuild fits = buildProgram(std::span(frames).first(c.fit), options);
        ASSERT_TRUE(fits.image) << c.name;
        if (c.strict) {
            // 50 TV frames a second divided by 25 pictures gives an interval of 2.
            EXPECT_EQ(fits.interval, 2u) << c.name;
        }
        const ProgramBuild more = buildProgram(frames, options);
        EXPECT_FALSE(more.image) << c.name;
        EXPECT_EQ(more.framesThatFit, c.fit) << c.name;
    }
    // A raw record is the 1536 bytes of the frame and 3 more, 1539 in all.
    EXPECT_EQ(rawRecordBytes(), ChunkImageSize + 3);
    EXPECT_GT(wholeThreadRecordBytes(), 2 * ChunkImageSize);
}

// On the 128K too: the count named is the count taken, and the file is the
// library's 128K snapshot.
TEST(ProgramCommand, On128KTakesAsManyFramesAsTheRefusalSays) {
    ScratchFolder folder;
    const Bytes input = noiseBytes(rawFrameCapacity128() + 1);
    writeBytes(folder / "noise.chk", input);
    const CliRun refused = runCli({"program", "--machine=128", folder / "noise.chk", folder / "out.z80"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "blokaro-cli: " + folder / "noise.chk" + ": " + std::to_string(rawFrameCapacity128() + 1) +
                               " frames do not fit in 128K at 25 frames a second (every 2 TV frames) or slower: " +
                               std::to_string(rawFrameCapacity128()) + " of them fit\n");
    // The last index is one less than the count because the range starts at 0.
    const std::string last = std::to_string(rawFrameCapacity128() - 1);
    // At --fps=16 the same frames build without the warning about a slower rate that the default
    // of 25 could bring, so stderr must stay empty.
    const CliRun run = runCli(
        {"program", "--machine=128", "--fps=16", "--frames=0-" + last, folder / "noise.chk", folder / "out.z80"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<ChunkImage> frames = asFrames(input);
    ProgramOptions options;
    options.machine = Machine::spectrum128;
    options.fps = 16;
    // The options repeat the command line's machine and rate. One image serves for both files, so
    // the .z80 and the .tap are shown to hold the same program.
    const ProgramBuild build = buildProgram(std::span(frames).first(rawFrameCapacity128()), options);
    EXPECT_EQ(readBytes(folder / "out.z80"), programFileBytes(*build.image, ProgramFile::Z80).value());
    const CliRun tape = runCli(
        {"program", "--machine=128", "--fps=16", "--frames=0-" + last, folder / "noise.chk", folder / "out.tap"});
    ASSERT_EQ(tape.exitCode, 0) << tape.err;
    EXPECT_EQ(readBytes(folder / "out.tap"), programFileBytes(*build.image, ProgramFile::Tap).value());
}

// --pack=lz4 on the 128K: the refusal names the packing and the count that
// then fits, and one more does not.
TEST(ProgramCommand, On128KWithLz4TakesAsManyFramesAsTheRefusalSays) {
    ScratchFolder folder;
    writeBytes(folder / "noise.chk", noiseBytes(rawFrameCapacity128() + 1));
    const CliRun refused = runCli({"program", "--machine=128", "--pack=lz4", folder / "noise.chk", folder / "out.z80"});
    ASSERT_EQ(refused.exitCode, 1) << refused.err;
    const std::string says =
        " frames do not fit in 128K LZ4-packed at 25 frames a second (every 2 TV frames) or slower: ";
    // The search text runs right up to the number, so the count starts at the match plus the
    // length of the text.
    const std::size_t at = refused.err.find(says);
    ASSERT_NE(at, std::string::npos) << refused.err;
    const int fit = std::stoi(refused.err.substr(at + says.size()));
    ASSERT_GT(fit, 1) << refused.err;
    for (const int count : {fit, fit + 1}) {
        const CliRun run = runCli({"program", "--machine=128", "--pack=lz4", "--frames=0-" + std::to_string(count - 1),
                                   folder / "noise.chk", folder / "out.z80"});
        EXPECT_EQ(run.exitCode, count == fit ? 0 : 1) << count << ": " << run.err;
    }
}

// One command line that must fail. A word with a dot that does not start with a dash is taken as a
// file in the scratch folder.
struct Refusal {
    const char* name;
    std::vector<std::string> arguments;  // INPUT is "in.chk" (3 frames), OUTPUT "out.tap"
    // 2 for arguments that are wrong, 1 for input that cannot be opened or used, or whose frames
    // do not fit.
    int exitCode;
    // A part of what stderr must hold, not the whole of it.
    const char* says;
};

class ProgramRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ProgramRefusal, SaysWhyOnOneLineAndLeavesOutputAlone) {
    const Refusal& refusal = GetParam();
    ScratchFolder folder;
    writeBytes(folder / "in.chk", frameBytes(3, 5));
    writeBytes(folder / "short.chk", frameBytes(1, 5));
    writeBytes(folder / "many.chk", frameBytes(27, 3));
    writeBytes(folder / "noise.chk", noiseBytes(24));
    // 1536 + 100 bytes: one whole frame and part of a second.
    writeBytes(folder / "half.chk", Bytes(ChunkImageSize + 100, 1));
    // OUTPUT exists beforehand, so a refusal that emptied, replaced or removed it would show in
    // the last check.
    writeBytes(folder / "out.tap", Bytes{'o', 'l', 'd'});
    std::vector<std::string> arguments{"program"};
    // "in.chk" becomes a path in the folder and "--fps=0" stays as it is.
    // "--colours-from=short.chk" has a dot but starts with a dash, so the loop after this one
    // handles it.
    for (const std::string& word : refusal.arguments)
        arguments.push_back(word.find('.') != std::string::npos && word[0] != '-' ? folder / word : word);
    // rfind with position 0 tests for the prefix, whose 15 characters substr then skips to reach
    // the file name.
    for (std::string& word : arguments)
        if (word.rfind("--colours-from=", 0) == 0) word = "--colours-from=" + folder / word.substr(15);
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, refusal.exitCode) << run.err;
    EXPECT_NE(run.err.find(refusal.says), std::string::npos) << run.err;
    // The one-line rule is checked for exit status 1 alone; a wrong command line may print more.
    if (refusal.exitCode == 1) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // In the cases that name another OUTPUT, out.tap is a bystander and must be unchanged too.
    EXPECT_EQ(readBytes(folder / "out.tap"), (Bytes{'o', 'l', 'd'}));
}

// The name field becomes the test's name, so it must be unique and hold nothing but letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRefusal,
    ::testing::Values(
        Refusal{"FpsZero", {"--fps=0", "in.chk", "out.tap"}, 2, "--fps must be a whole number from 1 to 50"},
        Refusal{"FpsTooHigh", {"--fps=51", "in.chk", "out.tap"}, 2, "--fps must be"},
        Refusal{"FpsNotANumber", {"--fps=25x", "in.chk", "out.tap"}, 2, "--fps must be"},
        Refusal{"BorderEight", {"--border=8", "in.chk", "out.tap"}, 2, "--border must be a whole number from 0 to 7"},
        Refusal{"UnknownPacking", {"--pack=lz5", "in.chk", "out.tap"}, 2, "--pack"},
        Refusal{"OtherExtension", {"in.chk", "out.bin"}, 2, "OUTPUT must end in .tap, .sna or .z80"},
        Refusal{"UnknownMachine", {"--machine=64", "in.chk", "out.sna"}, 2, "--machine"},
        Refusal{"RangeBackwards", {"--frames=2-1", "in.chk", "out.tap"}, 2, "--frames must be FIRST or FIRST-LAST"},
        Refusal{"ScreenWithoutColours", {"--screen=2", "in.chk", "out.tap"}, 2, "there is no --colours-from"},
        Refusal{"RangePastTheEnd", {"--frames=1-3", "in.chk", "out.tap"}, 2, "INPUT holds 3 frames (0-2)"},
        Refusal{"MissingInput", {"gone.chk", "out.tap"}, 1, "cannot open"},
        Refusal{"PartFrame", {"half.chk", "out.tap"}, 1, "not a whole number of 1536-byte chunk frames"},
        Refusal{"NotAScreen", {"--colours-from=short.chk", "in.chk", "out.tap"}, 1, "a chunk picture, not a screen"},
        Refusal{"TooManyRaw",
                {"--pack=none", "many.chk", "out.tap"},
                1,
                "27 frames do not fit in 48K unpacked at 25 frames a second (every 2 TV frames) or slower: 25 of "
                "them fit"},
        Refusal{"TooSlowWhenStrict",
                {"--strict", "noise.chk", "out.tap"},
                1,
                "24 frames do not fit in 48K at 25 frames a second (every 2 TV frames): 11 of them fit"},
        Refusal{"PackedTooSlowOn128K",
                {"--machine=128", "--pack=zx0", "--strict", "noise.chk", "out.tap"},
                1,
                "24 frames do not fit in 128K ZX0-packed at 25 frames a second (every 2 TV frames): 0 of them fit: "
                "none is drawn in that time"},
        Refusal{"UnknownDelta", {"--delta=no", "in.chk", "out.tap"}, 2, "--delta"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace blokaro::test
