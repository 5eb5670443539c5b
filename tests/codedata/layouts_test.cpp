// Each layout against the definition of the bytes it holds, frame by frame.
#include <gtest/gtest.h>

#include "codedata/data_layouts.h"
#include "model/screen.h"
#include "test_frames.h"

namespace blokaro::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Level of cell (cx, cy): byte 32 cy + cx / 2, the low nibble for an even cx.
int levelOf(const std::uint8_t* chunk, int cx, int cy) {
    const std::uint8_t byte = chunk[32 * cy + cx / 2];
    return cx % 2 == 0 ? byte & 15 : byte >> 4;
}

// Checks one frame of the layout against its input frame.
void expectFrameInLayout(DataLayout layout, const std::uint8_t* in, const std::uint8_t* out) {
    switch (layout) {
    case DataLayout::Packed:
    case DataLayout::Screen:
        EXPECT_TRUE(std::equal(in, in + layoutFrameSize(layout), out));
        return;
    case DataLayout::PackedHigh:
        for (int cy = 0; cy < 48; ++cy)
            for (int cx = 0; cx < 64; ++cx) {
                const std::uint8_t byte = out[32 * cy + cx / 2];
                ASSERT_EQ(cx % 2 == 0 ? byte >> 4 : byte & 15, levelOf(in, cx, cy)) << cx << "," << cy;
            }
        return;
    case DataLayout::Bytes:
        for (int cy = 0; cy < 48; ++cy)
            for (int cx = 0; cx < 64; ++cx) ASSERT_EQ(out[64 * cy + cx], levelOf(in, cx, cy)) << cx << "," << cy;
        return;
    case DataLayout::Linear:
        for (int y = 0; y < 192; ++y)
            for (std::size_t c = 0; c < 32; ++c)
                ASSERT_EQ(out[32 * static_cast<std::size_t>(y) + c], in[lineOffset(y) + c]) << "line " << y;
        EXPECT_TRUE(std::equal(in + 6144, in + 6912, out + 6144));
        return;
    case DataLayout::Bitmap:
        EXPECT_TRUE(std::equal(in, in + 6144, out));
        return;
    case DataLayout::Attributes:
        EXPECT_TRUE(std::equal(in + 6144, in + 6912, out));
        return;
    }
    FAIL() << "no check for this layout";
}

class Layouts : public ::testing::TestWithParam<DataLayout> {};

std::string nameOfCase(const ::testing::TestParamInfo<DataLayout>& info) {
    std::string name = layoutName(info.param);
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

// Every layout of the table, so a new one is held to a definition of its bytes above.
TEST_P(Layouts, EveryFrameHoldsItsInputFrameInTheLayout) {
    const DataLayout layout = GetParam();
    const DataKind kind = layoutKind(layout);
    for (const std::size_t frames : {1u, 3u}) {
        const Bytes input = testFrames(kind, frames);
        const Bytes out = framesInLayout(layout, input);
        ASSERT_EQ(out.size(), frames * layoutFrameSize(layout)) << "the frame size the writers are told";
        for (std::size_t f = 0; f < frames; ++f)
            expectFrameInLayout(layout, input.data() + f * inputFrameSize(kind),
                                out.data() + f * layoutFrameSize(layout));
    }
}

// The name the command line takes finds the layout again, and no other.
TEST_P(Layouts, ItsNameFindsItAndOnlyIt) {
    const DataLayout layout = GetParam();
    EXPECT_EQ(layoutNamed(layoutName(layout)), layout);
    for (const DataLayout other : AllDataLayouts) {
        if (other == layout) continue;
        EXPECT_STRNE(layoutName(other), layoutName(layout));
    }
}

INSTANTIATE_TEST_SUITE_P(All, Layouts, ::testing::ValuesIn(AllDataLayouts), nameOfCase);

// Each kind's default is one of its own layouts, the one that keeps the input's bytes.
TEST(LayoutKinds, TheDefaultOfEachKindKeepsTheFileAsItIs) {
    for (const DataKind kind : {DataKind::Chunk, DataKind::Screen}) {
        const DataLayout layout = defaultLayout(kind);
        EXPECT_EQ(layoutKind(layout), kind);
        const Bytes input = testFrames(kind, 2);
        EXPECT_EQ(framesInLayout(layout, input), input);
    }
}

TEST(LayoutNames, UnknownNamesAndDefaults) {
    EXPECT_EQ(layoutNamed("Packed"), std::nullopt);
    EXPECT_EQ(layoutNamed(""), std::nullopt);
    EXPECT_EQ(defaultLayout(DataKind::Chunk), DataLayout::Packed);
    EXPECT_EQ(defaultLayout(DataKind::Screen), DataLayout::Screen);
}

TEST(LayoutLines, LinearPutsTheScreensLinesInDisplayOrder) {
    // A screen whose every bitmap byte is its line number, so the lines must
    // come out 0, 1, 2, ... whatever the interleaving.
    Bytes screen(6912, 0x47);
    for (int y = 0; y < 192; ++y)
        for (std::size_t c = 0; c < 32; ++c) screen[lineOffset(y) + c] = static_cast<std::uint8_t>(y);
    const Bytes out = framesInLayout(DataLayout::Linear, screen);
    for (std::size_t i = 0; i < 6144; ++i) ASSERT_EQ(out[i], i / 32) << i;
}

struct KindCase {
    const char* extension;
    std::optional<std::uint64_t> size;
    std::optional<DataKind> kind;
};

TEST(FrameDataKind, ExtensionFirstThenWholeFramesChunkBeforeScreen) {
    const KindCase cases[] = {
        {"chk", 100, DataKind::Chunk},    {"CHK", std::nullopt, DataKind::Chunk},
        {"scr", 1536, DataKind::Screen},  {"Scr", 100, DataKind::Screen},
        {"bin", 1536, DataKind::Chunk},   {"", 3 * 1536, DataKind::Chunk},
        {"", 6912, DataKind::Screen},     {"dat", 3 * 6912, DataKind::Screen},
        {"", 2 * 6912, DataKind::Chunk},  // 13824 is also nine chunk frames
        {"", 1000, std::nullopt},         {"bin", std::nullopt, std::nullopt},
        {"chk.", 6912, DataKind::Screen},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(frameDataKind(c.extension, c.size), c.kind)
            << c.extension << " " << (c.size ? std::to_string(*c.size) : "no size");
}

}  // namespace
}  // namespace blokaro::test
