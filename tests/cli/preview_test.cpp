// preview against the renderers and exportPreview run in-process.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fixtures.h"
#include "render/renderers.h"

namespace blokaro::test {
namespace {

// The renderer is called directly, without the command line, so the expected image of a case does
// not depend on the code that reads arguments and files. Parameter values are built before the
// test bodies run.
PreviewImage screenPreview(PictureMode mode) {
    PreviewImage preview;
    renderScreenPreview(patternScreen(), mode, preview);
    return preview;
}

// FromAttributes takes its colours from patternScreen(), the same picture the test writes as
// colours.scr. Any other mode gets newScreenImage(), because no colour file is given in those
// cases.
PreviewImage chunkPreview(ChunkColorMode mode) {
    PreviewImage preview;
    renderChunkPreview(patternChunk(), mode == ChunkColorMode::FromAttributes ? patternScreen() : newScreenImage(),
                       mode, preview);
    return preview;
}

// Cases fill the members by position, so their order matters. A case that leaves out the warning
// gets an empty one, which the test reads as "stderr must be empty".
struct PreviewCase {
    std::string input;  // a file name the fixture is written under
    bool chunk;         // the chunk fixture, else the screen fixture
    std::vector<std::string> options;
    std::string output;
    PreviewImage expected;
    RasterFormat format;
    std::string warning = {};  // after "blokaro-cli: warning: INPUT: ", for an option that does not apply
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PreviewCase. A failing case is then shown by its file names instead of a dump of its bytes.
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.input << " -> " << c.output; }

class CliPreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(CliPreview, WritesTheSameImageAsTheSaveCommands) {
    const PreviewCase& c = GetParam();
    ScratchFolder folder;
    // The fixture follows the chunk flag, not the extension, so a case can put chunk data under a
    // .scr name.
    writeBytes(folder / c.input, c.chunk ? bytesOf(patternChunk()) : bytesOf(patternScreen()));
    writeBytes(folder / "colours.scr", bytesOf(patternScreen()));
    std::vector<std::string> arguments{"preview"};
    // The scratch folder's path is known only when the test runs, so a case holds the bare option
    // and the path is joined to it here.
    for (const std::string& option : c.options)
        arguments.push_back(option == "--colours-from" ? "--colours-from=" + (folder / "colours.scr") : option);
    arguments.insert(arguments.end(), {folder / c.input, folder / c.output});

    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The whole of stderr is compared, so an unexpected extra message fails the case as well as a
    // missing warning.
    EXPECT_EQ(run.err,
              c.warning.empty() ? "" : "blokaro-cli: warning: " + (folder / c.input) + ": " + c.warning + "\n");
    // Both sides are encoded files compared byte for byte, JPEG included, so the expected image
    // has to go through the same export with the same format.
    EXPECT_EQ(readBytes(folder / c.output), exportedBytes(c.expected, c.format));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliPreview,
    ::testing::Values(
        PreviewCase{"pic.scr", false, {}, "out.png", screenPreview(PictureMode::Color), RasterFormat::Png},
        PreviewCase{
            "pic.scr", false, {"--black-white"}, "out.BMP", screenPreview(PictureMode::BlackWhite), RasterFormat::Bmp},
        PreviewCase{"pic.scr", false, {}, "out.Jpg", screenPreview(PictureMode::Color), RasterFormat::Jpeg},
        // A screen recognised by its size alone; --colours-from concerns chunk pictures only.
        PreviewCase{"noname",
                    false,
                    {"--colours-from"},
                    "out.png",
                    screenPreview(PictureMode::Color),
                    RasterFormat::Png,
                    "--colours-from applies to chunk pictures, not to this screen; option ignored"},
        PreviewCase{"pic.chk", true, {}, "out.jpeg", chunkPreview(ChunkColorMode::Monochrome), RasterFormat::Jpeg},
        PreviewCase{"pic.CHK",
                    true,
                    {"--colours-from"},
                    "out.png",
                    chunkPreview(ChunkColorMode::FromAttributes),
                    RasterFormat::Png},
        // 1536 bytes make a chunk picture whatever the extension; --black-white concerns screens only.
        PreviewCase{"pic.scr",
                    true,
                    {"--black-white"},
                    "out.bmp",
                    chunkPreview(ChunkColorMode::Monochrome),
                    RasterFormat::Bmp,
                    "--black-white applies to screens, not to this chunk picture; option ignored"}));

TEST(CliPreviewInput, ChunkExtensionWinsOverScreenSizeAndWarns) {
    ScratchFolder folder;
    writeBytes(folder / "big.chk", bytesOf(patternScreen()));
    const CliRun run = runCli({"preview", folder / "big.chk", folder / "out.png"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "blokaro-cli: warning: " + (folder / "big.chk") +
                           ": 6912 bytes, not 1536; only the first 1536 are used\n");
    ChunkImage chunk{};
    // A screen has 6912 bytes and the chunk takes the first 1536. The expected picture is
    // therefore built from the start of the screen data, in monochrome since no colours are given.
    std::copy_n(patternScreen().begin(), chunk.size(), chunk.begin());
    PreviewImage expected;
    renderChunkPreview(chunk, newScreenImage(), ChunkColorMode::Monochrome, expected);
    EXPECT_EQ(readBytes(folder / "out.png"), exportedBytes(expected, RasterFormat::Png));
}

}  // namespace
}  // namespace blokaro::test
