#include "stub/runtime/disclaimer.h"

#include <gtest/gtest.h>

namespace kv {

TEST(Disclaimer, KeepsItsOutlineAndLength)
{
    const std::string_view text = DisclaimerText();
    EXPECT_EQ(text.size(), 1435u);
    EXPECT_TRUE(text.starts_with("The terms of using this software include your agreement to a standard "
                                 "software liability disclaimer as follows:\n\n"));
    const auto advertising = text.find("\n\nThird Party Advertising...");
    ASSERT_NE(advertising, std::string_view::npos);
    // Two paragraphs after the opening sentence, no more.
    EXPECT_EQ(text.find("\n\n", advertising + 2), std::string_view::npos);
    EXPECT_EQ(DisclaimerMessage(),
              std::string(text) +
                  "\n\nDo you accept these terms of use ?  (If you click Yes this message will not appear again)");
}

} // namespace kv
