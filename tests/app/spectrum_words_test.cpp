// The window's words for each refusal of the Spectrum file readers, as its
// status line and its GIF export's "Error" box show them.
#include <gtest/gtest.h>

#include "app/dropped_frames.h"
#include "app/spectrum_words.h"
#include "refusal_texts.h"

namespace blokaro::test {
namespace {

TEST(WindowSpectrumWords, EveryRefusalIsOneLineInTheWordsOfTheTable) {
    const std::vector<RefusalText> rows = refusalTexts();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(SpectrumProblem::NoSuchScreen) + 1);
    std::vector<RefusalText> all = rows;
    for (RefusalText& row : moreRefusalTexts()) all.push_back(row);
    for (const RefusalText& row : all) {
        EXPECT_EQ(spectrumRefusalText(row.refusal, row.libspectrumWords), row.text);
        EXPECT_EQ(droppedFileStatus("/some/folder/game.tap", spectrumFailure(row.refusal, row.libspectrumWords)),
                  "game.tap: " + row.text);
    }
    // Any other failure keeps its explanation.
    EXPECT_EQ(fileFailureText(Failure{Failed::Input, 0, "truncated PNG picture"}), "truncated PNG picture");
    EXPECT_EQ(fileFailureText(Failure{Failed::Reading, 5}), "Input/output error");
}

}  // namespace
}  // namespace blokaro::test
