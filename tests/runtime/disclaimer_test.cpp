/*
 * Checks the disclaimer text and the question built from it, once against a full copy and once by
 * its outline. The full copy catches any changed word, while the outline test tells which part
 * moved: length, opening, paragraph breaks or closing question. A new wording has to be entered in
 * the expected copy, and in the outline checks where it touches them.
 */
#include "stub/runtime/disclaimer.h"

#include <gtest/gtest.h>

namespace kv {

// The text as the reader accepts it, spelt out once here: a changed word
// of the same length must not pass.
constexpr std::string_view kExpectedDisclaimer =
    "The terms of using this software include your agreement to a standard software liability disclaimer "
    "as follows:\n"
    "\n"
    "This software and everything supplied with it is distributed \"as is\", without any warranty of any kind, "
    "including but not limited to warranties of merchantability, fitness for a particular purpose and accuracy "
    "of its content. You, the user, assume the entire risk as to the quality, performance and results of using "
    "this software and its content. In no event shall the author, the publisher, the distributors or anyone else "
    "involved in the creation, development, production, sale or distribution of this software be liable for any "
    "direct, indirect, incidental, special or consequential damages of any kind arising out of the use, misuse or "
    "inability to use this software, even if advised of the possibility of such damages.\n"
    "\n"
    "Third Party Advertising... This software may contain advertisements, links, websites, videos or other "
    "promotional items supplied by third parties. They are offered purely for convenience; they are not endorsed, "
    "checked or controlled by the author, the publisher or the distributors of this software, who make no warranty "
    "about them and accept no liability for them. In no event shall anyone involved in the development, sale or "
    "distribution of this software be liable for any damages arising from your use of, or reliance on, any such "
    "advertisement, link, website, video or other promotional item.";

TEST(Disclaimer, IsTheWholeTextWordForWord)
{
    EXPECT_EQ(DisclaimerText(), kExpectedDisclaimer);
}

TEST(Disclaimer, KeepsItsOutlineAndLength)
{
    const std::string_view text = DisclaimerText();
    // Counts bytes, a line break being one.
    EXPECT_EQ(text.size(), 1435u);
    EXPECT_TRUE(text.starts_with("The terms of using this software include your agreement to a standard "
                                 "software liability disclaimer as follows:\n\n"));
    // The two line breaks are part of the searched text, so this is the position of the paragraph
    // break, not of the heading.
    const auto advertising = text.find("\n\nThird Party Advertising...");
    // The test must stop here on npos: npos + 2 wraps round to 1, and the next search would start
    // near the front of the text.
    ASSERT_NE(advertising, std::string_view::npos);
    // Two paragraphs after the opening sentence, no more.
    EXPECT_EQ(text.find("\n\n", advertising + 2), std::string_view::npos);
    // The question is the whole text unchanged, then a blank line and the closing sentence, double
    // space included.
    EXPECT_EQ(DisclaimerMessage(),
              std::string(text) +
                  "\n\nDo you accept these terms of use ?  (If you click Yes this message will not appear again)");
}

} // namespace kv
