// The words both programs give for each refusal of the Spectrum file readers:
// the command line after the input's name, the window in its status line and
// its GIF export's "Error" box.
#include <gtest/gtest.h>

#include "app/dropped_frames.h"
#include "cli/diagnostics.h"
#include "refusal_texts.h"
#include "spectrum_words/spectrum_words.h"

namespace blokaro::test {
namespace {

TEST(SpectrumWords, EveryRefusalIsOneLineInTheWordsOfTheTableInBothPrograms) {
    const std::vector<RefusalText> rows = refusalTexts();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(SpectrumProblem::NoSuchScreen) + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(rows[i].refusal.problem), i);
    std::vector<RefusalText> all = rows;
    for (RefusalText& row : moreRefusalTexts()) all.push_back(row);
    for (const RefusalText& row : all) {
        EXPECT_EQ(spectrumRefusalText(row.refusal, row.libspectrumWords), row.text);
        // Through the failure the reader returns, as every message takes it.
        const Failure failure = spectrumFailure(row.refusal, row.libspectrumWords);
        EXPECT_EQ(cli::inputFailureText(failure), row.text);
        EXPECT_EQ(droppedFileStatus("/some/folder/game.tap", failure), "game.tap: " + row.text);
    }
    EXPECT_EQ(noSuchScreen(2, "screen file", 1), "no screen 2: the screen file holds 1 screen");
}

TEST(SpectrumWords, AnyOtherFailureKeepsEachProgramsOwnWords) {
    EXPECT_EQ(cli::inputFailureText(Failure{Failed::Input, 0, "truncated PNG picture"}), "truncated PNG picture");
    EXPECT_EQ(fileFailureText(Failure{Failed::Input, 0, "truncated PNG picture"}), "truncated PNG picture");
    EXPECT_EQ(fileFailureText(Failure{Failed::Reading, 5}), "Input/output error");
}

}  // namespace
}  // namespace blokaro::test
