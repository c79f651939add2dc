/*
 * Checks that kit::Tokenize splits at space, tab, CR and LF and gives no empty tokens for runs of
 * them; Words copies the views into strings so that whole lists can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/text.h"

namespace {

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view t : kit::Tokenize(text)) out.emplace_back(t);
    return out;
}

TEST(Tokenize, SplitsAtBlanksTabsAndLineEnds) {
    EXPECT_EQ(Words("100 30\t30\r\n2000"), (std::vector<std::string>{"100", "30", "30", "2000"}));
    EXPECT_EQ(Words("  \t\r\n "), std::vector<std::string>{});
    EXPECT_EQ(Words(""), std::vector<std::string>{});
    EXPECT_EQ(Words("\n1,5 x\v"), (std::vector<std::string>{"1,5", "x\v"}));  // only the four separators
}

}  // namespace
