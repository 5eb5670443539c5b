// The container's name as users know it, which the window's status line shows.
#include <gtest/gtest.h>

#include <string>

#include "clip_encoder.h"
#include "scratch_folder.h"
#include "video/clip_decoder.h"

namespace blokaro::test {
namespace {

// Encodes a tiny clip for each codec and container pair, decodes it from disk and compares the
// format reported on opening with the expected name. The decoder calls back into this output:
// opened keeps the one string the test reads, and frame accepts each picture and drops it.
class OpenedOnly final : public video::ClipOutput {
public:
    Result<void> opened(const video::ClipInfo& info) override {
        format = info.format;
        return {};
    }
    Result<void> frame(const video::ClipFrame&) override { return {}; }
    std::string format;
};

TEST(ClipContainers, AreNamedAsUsersKnowThem) {
    // Mpeg4 stands in three rows that differ by container, so a name taken from the codec alone
    // would fail at least two of them.
    const struct {
        ClipCodec codec;
        const char* container;
        const char* name;
    } cases[] = {
        {ClipCodec::Ffv1, "matroska", "Matroska"}, {ClipCodec::Vp8, "webm", "WebM"}, {ClipCodec::Mpeg4, "mp4", "MP4"},
        {ClipCodec::Mpeg4, "mov", "MOV"},          {ClipCodec::Mpeg4, "avi", "AVI"},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        ClipRecipe recipe;
        recipe.codec = c.codec;
        recipe.container = c.container;
        // Each frame holds 16 * 16 * 4 = 1024 bytes, four per pixel.
        recipe.frames.assign(2, RgbaImage{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 200)});
        const std::string path = folder / (std::string("clip.") + c.container);
        ASSERT_TRUE(writeClip(recipe, path)) << c.container;
        // A new output per case starts with an empty format, so no name carries over from the case
        // before.
        OpenedOnly output;
        const Result<void> decoded = video::decodeClipFile(path, {}, output);
        ASSERT_TRUE(decoded.ok()) << c.container << ": " << decoded.failure().detail;
        EXPECT_EQ(output.format, c.name) << c.container;
    }
}

}  // namespace
}  // namespace blokaro::test
