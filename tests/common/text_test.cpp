/*
 * Pins down the small text helpers by input and expected output: replacing and counting, trimming,
 * message and HTML text, reading numbers, and telling UTF-8 from Windows-1252. The cases sit at
 * the edges, such as overlapping matches, empty input and bytes one bit away from the one searched
 * for. Each test stands alone and shares no state.
 */
#include "common/text_encoding.h"
#include "common/text_ops.h"

#include <gtest/gtest.h>

namespace kv {

TEST(TextOps, ReplaceIsLeftToRightNonOverlappingAndNeverRescans)
{
    // In "aaa" the first two letters match and the third is left over, giving "ba". Replacing
    // "AAAA" by its double would never end if the output were searched again, and an empty search
    // text changes nothing.
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "b", "ba"},
        {"x\r\ny", "\r\n", "<br>\r\n", "x<br>\r\ny"},
        {"AAAA", "AAAA", "AAAAAAAA", "AAAAAAAA"},
        {"none", "zz", "y", "none"},
        {"", "a", "b", ""},
        {"abc", "", "z", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
    std::string s = "1a2a3";
    // The result is the number of replacements, here the two letters taken out.
    EXPECT_EQ(ReplaceAllInPlace(s, "a", ""), 2u);
    EXPECT_EQ(s, "123");
    // The pattern fits at 0 and at 2, but the two places overlap, so only the first counts.
    EXPECT_EQ(CountOccurrences("\r\n\r\n\r\n", "\r\n\r\n"), 1u);
}

TEST(TextOps, CountByteCountsEveryByteOfEachWordAndTheTail)
{
    EXPECT_EQ(CountByte("", '\n'), 0u);
    EXPECT_EQ(CountByte("\n\n\n\n\n\n\n\n\n\n\n", '\n'), 11u);
    // The bytes 0x0b and 0x8a differ from the line feed 0x0a in a single bit and must not be
    // counted.
    EXPECT_EQ(CountByte("a\nb\r\n\x0b\x8a\n\nxyz\n", '\n'), 5u);
    // The length is given because a zero byte would otherwise end the literal.
    EXPECT_EQ(CountByte(std::string("\0\x01\0\x80\0\xff\0\0\0", 9), '\0'), 6u);
    EXPECT_EQ(CountByte("\xff\x7f\xff\xfe\xff\xff\xff\xff\xff", '\xff'), 7u);
    std::string mixed;
    // As 37 is odd, any 256 steps in a row run through every byte value; the plain loop below
    // gives the count to compare with.
    for (int i = 0; i < 1000; ++i)
        mixed += static_cast<char>(i * 37);
    std::size_t expected = 0;
    for (char c : mixed)
        expected += c == '\r' ? 1 : 0;
    EXPECT_EQ(CountByte(mixed, '\r'), expected);
}

TEST(TextOps, TrimRemovesAsciiWhiteSpace)
{
    EXPECT_EQ(Trim(" \t\r\n\v\fx y\f\v\n\r\t "), "x y");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x "), "  x");
    EXPECT_EQ(Trim("   "), "");
}

TEST(TextOps, MessageTakesItsTextAtTheFirstPlaceholderOnly)
{
    EXPECT_EQ(FormatMessageText("Unable to read file: %s", "/a/b"), "Unable to read file: /a/b");
    EXPECT_EQ(FormatMessageText("%s and %s", "x"), "x and %s");
    EXPECT_EQ(FormatMessageText("No placeholder", "x"), "No placeholder");
    // A placeholder inside the inserted text is not filled again.
    EXPECT_EQ(FormatMessageText("File %s", "%s"), "File %s");
}

TEST(TextOps, HtmlEscapingQuotesOnlyForAttributes)
{
    EXPECT_EQ(EscapeHtmlText("<a href=\"x\">&'"), "&lt;a href=\"x\"&gt;&amp;'");
    // Both kinds of quote are escaped, so the value fits an attribute written with either.
    EXPECT_EQ(EscapeHtmlAttribute("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

TEST(TextOps, LeadingIntegerReadsLikePercentD)
{
    const std::pair<const char*, long long> cases[] = {
        {"999", 999}, {"", 0}, {"12a", 12}, {"letters", 0}, {"-3", -3}, {" 7", 7}, {"+5", 5},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ParseLeadingInt(in), out) << in;
}

TEST(TextEncoding, Windows1252IsConvertedOnlyWhenNotUtf8)
{
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9"));
    EXPECT_FALSE(IsValidUtf8("caf\xE9"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));       // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));   // surrogate
    EXPECT_EQ(ToUtf8FromUtf8OrWindows1252("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(ToUtf8FromUtf8OrWindows1252("caf\xE9"), "caf\xC3\xA9");
    // Bytes 0x80 to 0x9F are where Windows-1252 parts from Latin-1: 0x93 and 0x94 are curly quotes
    // and 0x80 is the euro sign.
    EXPECT_EQ(Windows1252ToUtf8("\x93quoted\x94"), "\xE2\x80\x9Cquoted\xE2\x80\x9D");
    EXPECT_EQ(Windows1252ToUtf8("\x80"), "\xE2\x82\xAC");
}

} // namespace kv
