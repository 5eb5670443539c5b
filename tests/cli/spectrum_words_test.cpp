// The command line's words for each refusal of the Spectrum file readers.
#include <gtest/gtest.h>

#include "cli/spectrum_words.h"
#include "refusal_texts.h"

namespace blokaro::test {
namespace {

TEST(CliSpectrumWords, EveryRefusalIsOneLineInTheWordsOfTheTable) {
    const std::vector<RefusalText> rows = refusalTexts();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(SpectrumProblem::NoSuchScreen) + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(rows[i].refusal.problem), i);
    std::vector<RefusalText> all = rows;
    for (RefusalText& row : moreRefusalTexts()) all.push_back(row);
    for (const RefusalText& row : all) {
        EXPECT_EQ(cli::spectrumRefusalText(row.refusal, row.libspectrumWords), row.text);
        // Through the failure the reader returns, as every message takes it.
        EXPECT_EQ(cli::inputFailureText(spectrumFailure(row.refusal, row.libspectrumWords)), row.text);
    }
    EXPECT_EQ(cli::inputFailureText(Failure{Failed::Input, 0, "truncated PNG picture"}), "truncated PNG picture");
    EXPECT_EQ(cli::noSuchScreen(2, "screen file", 1), "no screen 2: the screen file holds 1 screen");
}

}  // namespace
}  // namespace blokaro::test
