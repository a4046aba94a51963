/*
 * Checks how a plain text and its entry name become a finished article page. The entry name gives
 * the title and is itself changed to the page's name; the text goes through line end, title,
 * paragraph and link rules before it is put into the template. Tables of cases cover the rules one
 * by one, and a golden file covers a whole page. Two random tests then compare MakeArticlePage
 * with ReferenceBody, which spells out the same rules step by step, so a rule that changes has to
 * change in both.
 */
#include "builder/convert/advert_block.h"
#include "builder/convert/article_page.h"
#include "builder/convert/page_templates.h"
#include "builder/convert/builder_state.h"
#include "golden.h"

#include "common/text_encoding.h"
#include "common/text_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace kv {

namespace {

// The converted article text as it stands in the page.
std::string ArticleBody(const std::string& page)
{
    const std::string open = "<P><FONT size=2 face=Verdana>";
    // The closing text runs on into the next paragraph of the template, because a bare closing tag
    // could also come from the article.
    const std::string close = "</FONT></P>\r\n            <P align=center><FONT size=2 face=Verdana><BR><A style";
    const std::size_t start = page.find(open);
    const std::size_t end = page.rfind(close);
    // A readable text is returned instead of calling substr with a bad position, which would
    // throw; the comparison in the test then fails and shows it.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "<no article text found>";
    return page.substr(start + open.size(), end - start - open.size());
}

// The entry name is taken by value because MakeArticlePage writes the page's name back into it.
// The state is empty, so neither advert nor site line gets into the page.
std::string BodyOf(const std::string& text, std::string entryName = "article.txt")
{
    BuilderState state;
    return ArticleBody(MakeArticlePage(state, text, entryName));
}

struct TitleCase {
    const char* name;
    std::string entryName;
    std::string title;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class Title : public ::testing::TestWithParam<TitleCase> {};

TEST_P(Title, EntryNameGivesTitleAndPageName)
{
    BuilderState state;
    // A copy that can be changed: the call below turns it from the text's name into the page's
    // name.
    std::string entryName = GetParam().entryName;
    const std::string page = MakeArticlePage(state, "Text", entryName);
    EXPECT_EQ(entryName, GetParam().title + ".html");
    EXPECT_NE(page.find("<STRONG>" + GetParam().title + "</STRONG>"), std::string::npos);
}

// Numbers at the front go together with the separators behind them, as in "2024-05-01 news", which
// becomes "News". Digits joined to letters are part of a word, so "2nd" stays. If nothing but
// numbers would be left, they are kept, and their dots with them. An entry that is only an
// extension gives an empty title and the page name ".html".
INSTANTIATE_TEST_SUITE_P(
    Cases, Title,
    ::testing::Values(TitleCase{"UnderscoresAndDashes", "getting_started-now.txt", "Getting Started Now"},
                      TitleCase{"PartName", "Part 3.txt", "Part 3"},
                      TitleCase{"DigitFirst", "2nd_step.txt", "2nd Step"},
                      TitleCase{"NumberedFile", "01_why_prune.txt", "Why Prune"},
                      TitleCase{"NumberedWithSpaceAndDash", "07 - first cut.txt", "First Cut"},
                      TitleCase{"NumberedWithDots", "1.2.roots-and-shoots.txt", "Roots And Shoots"},
                      TitleCase{"NumberedDate", "2024-05-01 news.txt", "News"},
                      TitleCase{"NumberBeforeOrdinal", "03_2nd_step.txt", "2nd Step"},
                      TitleCase{"OnlyANumberKept", "07.txt", "07"},
                      TitleCase{"OnlyNumbersKept", "2024.05.txt", "2024.05"},
                      TitleCase{"BracketFirst", "my (first) lesson.txt", "My (first) Lesson"},
                      TitleCase{"UpperCaseKept", "ABC_dEF.txt", "ABC DEF"},
                      TitleCase{"OnlyExtension", ".txt", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct CapitaliseCase {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const CapitaliseCase& c, std::ostream* os) { *os << c.name; }

class Capitalise : public ::testing::TestWithParam<CapitaliseCase> {};

TEST_P(Capitalise, UpperCasesWordStartsOnly)
{
    EXPECT_EQ(CapitaliseWords(GetParam().text), GetParam().expected);
}

// A word starts at the beginning of the text or after a space, and nowhere else: a tab, a quote or
// a bracket does not start one. Letters are never lowered, so names written in capitals survive.
INSTANTIATE_TEST_SUITE_P(Cases, Capitalise,
                         ::testing::Values(CapitaliseCase{"Words", "one two  three", "One Two  Three"},
                                           CapitaliseCase{"LeadingSpace", " a", " A"},
                                           CapitaliseCase{"TabIsNoWordBreak", "a\tb", "A\tb"},
                                           CapitaliseCase{"NeverLowers", "mIXED CaSe", "MIXED CaSe"},
                                           CapitaliseCase{"NonLetterFirst", "'quoted' 9lives", "'quoted' 9lives"},
                                           CapitaliseCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A text under its entry name and the HTML expected for it. The entry name matters because a first
// line that repeats the title is dropped.
struct BodyCase {
    const char* name;
    std::string entryName;
    std::string text;
    std::string body;
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class Body : public ::testing::TestWithParam<BodyCase> {};

TEST_P(Body, ArticleTextBecomesHtml)
{
    EXPECT_EQ(BodyOf(GetParam().text, GetParam().entryName), GetParam().body);
}

// At 43 characters, this puts a blank line before it 47 characters from the end, well past the 30
// that the paragraph rule asks for.
const std::string kLongParagraph = "This paragraph is long enough for the rule.";

// Some rows pin down side effects. "One\n\rTwo" has as many CR as LF characters, so its line ends
// are not repaired and, with no CR LF pair in it, no break is made. The marker text in an article
// turns into a line end when line ends are repaired, but stays as text when no rule runs. A
// one-line article keeps its title line, since dropping it would leave nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Body,
    ::testing::Values(
        BodyCase{"RepeatedTitleDropped", "getting_started-now.txt", "  getting STARTED now \r\n\r\nLine two\r\nLine three",
                 "Line two<br><br>\r\nLine three"},
        BodyCase{"NumberedTitleLineDropped", "01_why_prune.txt", "Why Prune\r\nCut in spring.", "Cut in spring."},
        BodyCase{"OneLineTitleKept", "getting_started-now.txt", "Getting Started Now", "Getting Started Now"},
        BodyCase{"OtherFirstLineKept", "intro.txt", "Welcome\r\nLine two", "Welcome<br><br>\r\nLine two"},
        BodyCase{"UnixLineEnds", "a.txt", "Line one\nLine two\n", "Line one<br><br>\r\nLine two<br><br>"},
        BodyCase{"OldMacLineEnds", "a.txt", "Line one\rLine two", "Line one<br><br>\r\nLine two"},
        BodyCase{"MixedLineEnds", "a.txt", "One\r\nTwo\nThree", "One<br><br>\r\nTwo<br><br>\r\nThree"},
        BodyCase{"EqualCountsLeftAlone", "a.txt", "One\n\rTwo", "One\n\rTwo"},
        BodyCase{"BlankLineWithSpaces", "a.txt", kLongParagraph + "\r\n \r\n" + kLongParagraph,
                 kLongParagraph + "<br>\r\n<br>\r\n" + kLongParagraph},
        BodyCase{"BlankLineWithTwoSpaces", "a.txt", kLongParagraph + "\r\n  \r\n" + kLongParagraph,
                 kLongParagraph + "<br>\r\n<br>\r\n" + kLongParagraph},
        BodyCase{"NoBlankLineEveryLineAParagraph", "a.txt", "One\r\nTwo", "One<br><br>\r\nTwo"},
        BodyCase{"BlankLineWithinLast30", "a.txt", "One\r\nTwo\r\n\r\n" + std::string(25, 'x'),
                 "One<br><br>\r\nTwo<br><br>\r\n<br><br>\r\n" + std::string(25, 'x')},
        BodyCase{"BlankLineExactly30FromEnd", "a.txt", "One\r\nTwo\r\n\r\n" + std::string(26, 'x'),
                 "One<br>\r\nTwo<br>\r\n<br>\r\n" + std::string(26, 'x')},
        BodyCase{"AddressBeforeComma", "a.txt", "See http://example.com, then",
                 "See <a href=\"http://linkzxfrwpkf.example.com\">http://example.com</a>, then"},
        BodyCase{"AddressAtLineEnd", "a.txt", "Go to http://a.com/x\r\nnext",
                 "Go to <a href=\"http://linkzxfrwpkf.a.com/x\">http://a.com/x</a><br><br>\r\nnext"},
        BodyCase{"FullStopEndsTheSentenceNotTheAddress", "a.txt", "Visit http://a.com.",
                 "Visit <a href=\"http://linkzxfrwpkf.a.com\">http://a.com</a>."},
        BodyCase{"AddressBeforeWindows1252Quote", "a.txt", "Open \x93http://a.com\x94 now",
                 "Open \xE2\x80\x9C<a href=\"http://linkzxfrwpkf.a.com\">http://a.com</a>\xE2\x80\x9D now"},
        BodyCase{"AddressEndsBeforeALetterOutsideAsciiInItsPath", "a.txt", "See http://a.com/stra\xC3\x9F" "e now",
                 "See <a href=\"http://linkzxfrwpkf.a.com/stra\">http://a.com/stra</a>\xC3\x9F" "e now"},
        BodyCase{"PairedBracketsStayInTheAddress", "a.txt", "http://a.com/Rose_(plant) grows",
                 "<a href=\"http://linkzxfrwpkf.a.com/Rose_(plant)\">http://a.com/Rose_(plant)</a> grows"},
        BodyCase{"AddressBeforeTag", "a.txt", "http://a.com<b>", "<a href=\"http://linkzxfrwpkf.a.com\">http://a.com</a><b>"},
        BodyCase{"TwoAddresses", "a.txt", "http://a.com http://b.com",
                 "<a href=\"http://linkzxfrwpkf.a.com\">http://a.com</a> <a href=\"http://linkzxfrwpkf.b.com\">http://b.com</a>"},
        BodyCase{"AddressInsideWord", "a.txt", "xhttp://a.b", "x<a href=\"http://linkzxfrwpkf.a.b\">http://a.b</a>"},
        BodyCase{"SchemeOnlyIsNoAddress", "a.txt", "go http://", "go http://"},
        BodyCase{"SecureAddress", "a.txt", "See https://a.com/x, then",
                 "See <a href=\"https://linkzxfrwpkf.a.com/x\">https://a.com/x</a>, then"},
        BodyCase{"SecureAddressAtLineEnd", "a.txt", "Go to https://a.com.\r\nnext",
                 "Go to <a href=\"https://linkzxfrwpkf.a.com\">https://a.com</a>.<br><br>\r\nnext"},
        BodyCase{"SecureAddressInsideWord", "a.txt", "xhttps://a.b", "x<a href=\"https://linkzxfrwpkf.a.b\">https://a.b</a>"},
        BodyCase{"BothSchemesInTurn", "a.txt", "https://a.com<http://b.com",
                 "<a href=\"https://linkzxfrwpkf.a.com\">https://a.com</a><<a href=\"http://linkzxfrwpkf.b.com\">http://b.com</a>"},
        BodyCase{"OtherSchemesNotLinked", "a.txt", "HTTPS://a.com HTTP://b.com ftp://c https:/d",
                 "HTTPS://a.com HTTP://b.com ftp://c https:/d"},
        BodyCase{"MarkerTextWithUnixLineEnds", "a.txt", "one(DSJZJKSH)two\nthree",
                 "one<br><br>\r\ntwo<br><br>\r\nthree"},
        BodyCase{"MarkerTextLeftWhenNoRuleApplies", "a.txt", "one(DSJZJKSH)two\r\nthree",
                 "one(DSJZJKSH)two<br><br>\r\nthree"},
        BodyCase{"Utf8KeptAsItIs", "a.txt", "Caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D", "Caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D"},
        BodyCase{"TrimmedAtBothEnds", "a.txt", " \r\n\tText\t ", "Text"},
        // The break is made before the final trim, so a last line end stays as a break.
        BodyCase{"LastLineEndStaysABreak", "a.txt", "Text\r\n", "Text<br><br>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Paragraphs of short lines: `lines` lines of 61 characters each.
std::string WrappedText(int paragraphs, int lines)
{
    // Paragraphs are parted by one blank line and lines by one line end, so the number of each
    // follows from the arguments: paragraphs - 1 blank lines and paragraphs * (lines - 1) other
    // line ends.
    std::string text;
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            text += "\r\n\r\n";
        for (int l = 0; l < lines; ++l) {
            if (l > 0)
                text += "\r\n";
            // Four characters of label and 57 of filler make the 61. That holds up to ten
            // paragraphs and ten lines, as both numbers are then one digit.
            text += "p" + std::to_string(p) + "l" + std::to_string(l) + std::string(57, 'w');
        }
    }
    return text;
}

TEST(MakeArticlePage, HardWrappedTextWithThreeBlankLinesIsJoined)
{
    const std::string text = WrappedText(4, 4); // 3 blank lines, 12 other line ends
    // The size is 16 * 61 + 12 * 2 + 3 * 4 = 1012. A hundredth of it is 10, and the 12 other line
    // ends reach that; the upper bound keeps the needed number at 11 or less should the text be
    // changed.
    ASSERT_GE(text.size(), 1000u);
    ASSERT_LT(text.size(), 1200u);
    const std::string body = BodyOf(text);
    const std::string w(57, 'w');
    // Inside a paragraph the line end has become a single space.
    EXPECT_NE(body.find("p0l0" + w + " p0l1" + w), std::string::npos);
    EXPECT_NE(body.find("p0l3" + w + "<br>\r\n<br>\r\np1l0"), std::string::npos);
    // The first line of a paragraph is never its last, so a break behind one would mean that the
    // text was not joined.
    EXPECT_EQ(body.find("l0" + w + "<br>"), std::string::npos);
}

TEST(MakeArticlePage, HardWrapNeedsThreeBlankLinesAndEnoughLineEnds)
{
    const std::string w(57, 'w');
    // The text is 18 * 61 + 15 * 2 + 2 * 4 = 1136 characters long and needs 11 other line ends. It
    // has 15, so it is the missing third blank line alone that prevents the joining.
    const std::string twoBlank = BodyOf(WrappedText(3, 6)); // 2 blank lines, 15 other line ends
    EXPECT_NE(twoBlank.find("p0l0" + w + "<br>\r\np0l1"), std::string::npos);

    // 3 blank lines but fewer other line ends than a hundredth of the length.
    std::string sparse = WrappedText(4, 1) + std::string(1000, 'x');
    const std::string sparseBody = BodyOf(sparse);
    EXPECT_NE(sparseBody.find("p0l0" + w + "<br>\r\n<br>\r\np1l0"), std::string::npos);
}

TEST(MakeArticlePage, MarkerTextBreaksLineWhenTextIsJoined)
{
    std::string text = WrappedText(4, 4);
    // Position 10 is after the label and six filler letters. Joining keeps blank lines apart by
    // way of this very marker, so one found in the article comes out as a blank line too.
    text.insert(10, "(DSJZJKSH)");
    EXPECT_NE(BodyOf(text).find("p0l0wwwwww<br>\r\n<br>\r\nwwww"), std::string::npos);
}

struct SiteCase {
    const char* name;
    std::string webName;
    std::string webLink;
    bool siteLine;
};

void PrintTo(const SiteCase& c, std::ostream* os) { *os << c.name; }

class SiteLine : public ::testing::TestWithParam<SiteCase> {};

TEST_P(SiteLine, ShownOnlyWithNameAndLink)
{
    BuilderState state;
    state.WebName = GetParam().webName;
    state.WebLink = GetParam().webLink;
    std::string entryName = "a.txt";
    const std::string page = MakeArticlePage(state, "Text", entryName);
    // The placeholders must be gone in every case, also when there is no line to put in their
    // place.
    EXPECT_EQ(page.find("%%WEBLINK%%"), std::string::npos);
    EXPECT_EQ(page.find("IPB_REPLACE_"), std::string::npos);
    const std::string line = "<P align=center><STRONG><FONT face=Verdana size=2>From&nbsp;&nbsp;<A "
                             "href=\"https://linkzxfrwpkf.site.example\" style=\"color:#000000\">My Site</A>"
                             "</FONT></STRONG></P>\r\n";
    EXPECT_EQ(page.find(line) != std::string::npos, GetParam().siteLine);
    // The second, looser search makes sure that no half-filled line is left when the name or the
    // link is missing.
    EXPECT_EQ(page.find("From&nbsp;") != std::string::npos, GetParam().siteLine);
}

INSTANTIATE_TEST_SUITE_P(Cases, SiteLine,
                         ::testing::Values(SiteCase{"Both", "My Site", "https://site.example", true},
                                           SiteCase{"NoName", "", "https://site.example", false},
                                           SiteCase{"NoLink", "My Site", "", false},
                                           SiteCase{"Neither", "", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MakeArticlePage, PlaceholderWordsInTheArticleAreFilled)
{
    BuilderState state;
    state.ProductName = "Bee Keeping";
    std::string entryName = "a.txt";
    // The product name is filled in after the article has gone into the page, so the placeholder
    // is replaced in the article's text as well.
    const std::string body = ArticleBody(MakeArticlePage(state, "Welcome to REPLACEPACKAGENAME!", entryName));
    EXPECT_EQ(body, "Welcome to Bee Keeping!");
}

TEST(MakeArticlePage, WholePage)
{
    BuilderState state;
    state.ProductName = "Bee Keeping";
    state.WebName = "Hive Works";
    state.WebLink = "http://hive.example";
    state.AdvertTitle2 = "Honey Sale";
    state.AdvertImagePath2 = "/home/ann/ads/jar.jpg";
    state.AdvertText2 = "Fresh honey<br>\r\nevery week";
    state.AdvertLinkText2 = "Order now";
    state.AdvertLink2 = "https://shop.example/honey";
    std::string entryName = "first_steps.txt";
    // The first line repeats the title made from first_steps.txt and is dropped. The blank line
    // that then comes first is 50 characters from the end, so each line end becomes one break and
    // not two.
    const std::string text = "First Steps\r\n\r\nKeep bees calm, see http://bees.example/calm, and wear a veil.\r\n"
                             "Smoke helps.\r\n\r\nNext time: the queen and her court of workers.";
    const std::string page = MakeArticlePage(state, text, entryName);
    EXPECT_EQ(entryName, "First Steps.html");
    ExpectMatchesGolden(page, "article_page.html");
}

// The article rules written as the plain chain of whole-text replacements
// they are defined by; the page generator does them in fewer passes.
std::string ReferenceBody(std::string text, const std::string& title)
{
    // Used to set line ends aside while others are replaced. An article that holds this text
    // itself has it turned into a line end, and the comparison needs the same from both sides.
    const std::string marker = "(DSJZJKSH)";
    // Done first, because the checks below compare UTF-8 bytes and the length rules count
    // characters after the conversion.
    text = ToUtf8FromUtf8OrWindows1252(text);
    // Only the two totals are compared. Different totals mean that some line end is not a CR LF
    // pair, and then all of them are rewritten.
    if (std::count(text.begin(), text.end(), '\r') != std::count(text.begin(), text.end(), '\n')) {
        // The pairs have to go first; otherwise CR and LF would each give a line end and every
        // pair would turn into two.
        text = ReplaceAll(text, "\r\n", marker);
        text = ReplaceAll(text, "\r", marker);
        text = ReplaceAll(text, "\n", marker);
        text = ReplaceAll(text, marker, "\r\n");
    }
    // A line of one or two spaces counts as blank. The output is not searched again, so in "\r\n
    // \r\n \r\n" the first match uses up the middle line end and the second space stays.
    text = ReplaceAll(text, "\r\n \r\n", "\r\n\r\n");
    text = ReplaceAll(text, "\r\n  \r\n", "\r\n\r\n");
    // Comes before the title check, so that blank lines at the start cannot hide a repeated title.
    text = TrimLeft(text);
    const std::size_t lineEnd = text.find("\r\n");
    // Case and outer white space are ignored. Without a line end the line is the whole article and
    // is kept.
    if (lineEnd != std::string::npos && ToLowerAscii(Trim(text.substr(0, lineEnd))) == ToLowerAscii(Trim(title)))
        text = TrimLeft(text.substr(lineEnd + 2));
    // Matches do not overlap, so three line ends in a row count as one blank line and, once that
    // is removed, one other line end.
    const std::size_t blank = CountOccurrences(text, "\r\n\r\n");
    const std::size_t others = CountOccurrences(ReplaceAll(text, "\r\n\r\n", ""), "\r\n");
    // Text wrapped by hand shows many single line ends between clear paragraphs. The needed number
    // is rounded down, so 1012 characters ask for 10.
    if (blank >= 3 && others >= text.size() / 100) {
        // The blank lines are hidden behind the marker, or the next replacement would turn them
        // into spaces as well.
        text = ReplaceAll(text, "\r\n\r\n", marker);
        text = ReplaceAll(text, "\r\n", " ");
        text = ReplaceAll(text, marker, "\r\n\r\n");
    }
    const std::size_t first = text.find("\r\n\r\n");
    // The first blank line must lie at least 30 characters before the end. With 8 characters
    // before it and 25 after, the size is 37 and 8 > 7 fails the rule; with 26 after, 8 <= 8 meets
    // it. The casts are needed because the subtraction would wrap round for texts shorter than 30.
    const bool paragraphs = first != std::string::npos && static_cast<long long>(first) <= static_cast<long long>(text.size()) - 30;
    // With blank lines to part the paragraphs, one break per line is enough; without them each
    // line is taken for a paragraph and gets two.
    text = ReplaceAll(text, "\r\n", paragraphs ? "<br>\r\n" : "<br><br>\r\n");
    std::string linked;
    std::size_t at = 0;
    auto nextAddress = [&text](std::size_t from) {
        // When one scheme is not found its position is npos, the largest value, so the minimum is
        // the other one; npos comes out only if both are missing.
        return std::min(text.find("http://", from), text.find("https://", from));
    };
    // All before "at" has already been copied to the output, and the next search starts from
    // there.
    for (std::size_t hit = nextAddress(0); hit != std::string::npos; hit = nextAddress(at)) {
        const std::size_t schemeLength = text.compare(hit, 8, "https://") == 0 ? 8 : 7;
        std::size_t end = hit;
        while (end < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[end]);
            // An address stops at white space, control characters, "<", a comma and any byte
            // outside ASCII.
            if (c <= 32 || c >= 128 || c == '<' || c == ',')
                break;
            ++end;
        }
        // Sentence punctuation and closing brackets without a partner are
        // the sentence's; a letter outside ASCII in the site name, or nothing
        // after the scheme, makes no address.
        const std::size_t rest = hit + schemeLength;
        std::string host = text.substr(rest, end - rest);
        host = host.substr(0, host.find_first_of("/?#"));
        // True when the address has no path and was stopped by a letter outside ASCII, so that
        // only part of a site name was read. Lead bytes below 0xC3 stand for signs such as the
        // no-break space, and the two curly quotes are let through as the end of a quotation. This
        // has to be worked out before the loop below moves the end.
        const bool hostCut = host.size() == end - rest && end < text.size() &&
                             static_cast<unsigned char>(text[end]) >= 0xC3 &&
                             text.compare(end, 3, "\xE2\x80\x9C") != 0 && text.compare(end, 3, "\xE2\x80\x9D") != 0;
        for (bool trimmed = true; trimmed && end > rest;) {
            const char last = text[end - 1];
            const std::string inside = text.substr(rest, end - rest);
            const auto unbalanced = [&](char open, char close) {
                // The bracket goes only if more are closed than opened: "a.com/x)" has one against
                // none and loses it, while "a.com/Rose_(plant)" has one of each and keeps it.
                return last == close && std::count(inside.begin(), inside.end(), close) >
                                            std::count(inside.begin(), inside.end(), open);
            };
            trimmed = std::string_view(".!?:;\"'*_~").find(last) != std::string_view::npos ||
                      unbalanced('(', ')') || unbalanced('[', ']') || unbalanced('{', '}');
            if (trimmed)
                --end;
        }
        // Only the scheme is copied, as plain text, and the search goes on right behind it. That
        // moves the loop forward and still finds an address that follows directly.
        if (hostCut || end == rest) {
            linked += text.substr(at, rest - at);
            at = rest;
            continue;
        }
        const std::string address = text.substr(hit, end - hit);
        // The marker goes into the link's target only; the reader sees the address as it was
        // written.
        linked += text.substr(at, hit - at) + "<a href=\"" + address.substr(0, schemeLength) + "linkzxfrwpkf." +
                  address.substr(schemeLength) + "\">" + address + "</a>";
        at = end;
    }
    linked += text.substr(at);
    // Trimmed only now, when a line end at the close of the article has already become a break and
    // is no longer white space alone.
    return Trim(linked);
}

TEST(MakeArticlePage, AgreesWithThePlainChainOfReplacements)
{
    // Short random texts over the characters the rules look at, so that
    // every rule and its corner cases are met many times.
    const std::vector<std::string> pieces = {
        "\r", "\n", "\r\n", " ", "  ", "a", "Title", "(DSJZJKSH)", "(DSJZ", "http://", "https://", "http", "s://",
        "x.y", ",", "<", "\x93", "\xC3\xA9", "\t", "\r\n\r\n", "\r\n \r\n", "\r\n  \r\n", std::string(30, 'w')};
    // The seed is fixed and the standard lays down what this generator returns, so a failing round
    // comes back on the next run. The remainder is used in place of a distribution, whose results
    // may differ between libraries.
    std::mt19937 random(20240611);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        // The entry name gives the title "Title", which is also one of the pieces, so the rule for
        // a repeated title is met as well. The check is fatal so that the first differing text
        // ends the run, and it is printed with its control characters escaped.
        ASSERT_EQ(BodyOf(text, "title.txt"), ReferenceBody(text, "Title")) << "text: " << ::testing::PrintToString(text);
    }
}

TEST(MakeArticlePage, PlaceholdersAnywhereAreFilledAsOnTheWholePage)
{
    BuilderState state;
    // A product name that holds a placeholder itself: it must be filled too, because the site line
    // goes in after the product name.
    state.ProductName = "P%%WEBLINK%%";
    state.WebName = "N";
    state.WebLink = "L";
    // The advert also holds a placeholder, which is replaced on the finished page like those of
    // the template.
    state.AdvertText2 = "ad IPB_REPLACE_BRNAME";
    const std::vector<std::string> pieces = {"REPLACEPACKAGENAME", "%%WEBLINK%%", "IPB_REPLACE_BRNAME",
                                             "IPB_REPLACE_BRLINK", "ARTICLE", "TEXT", " ", "\r\n"};
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int i = 0, count = static_cast<int>(random() % 12); i < count; ++i)
            text += pieces[random() % pieces.size()];
        // The second name gives the title ARTICLETEXT, the same word as the placeholder for the
        // article. As the title goes in first, the article then replaces the title too.
        for (const std::string entry : {"a.txt", "ARTICLETEXT.txt"}) {
            std::string page(kArticlePageTemplate);
            // From here on each replacement runs over the whole page, including what earlier ones
            // put in, so their order is part of what is compared.
            page = ReplaceAll(page, "%%ADVERT%%", MakeAdvertBlock(state));
            // Cuts off the four characters of ".txt". Neither name has a number or separator to
            // remove, so capitalising is all that is left to do.
            const std::string title = CapitaliseWords(entry.substr(0, entry.size() - 4));
            page = ReplaceAll(page, "ARTICLETITLE", title);
            page = ReplaceAll(page, "ARTICLETEXT", ReferenceBody(text, title));
            page = ReplaceAll(page, "REPLACEPACKAGENAME", state.ProductName);
            // Has to come before the name and the link, because the fragment brings their
            // placeholders into the page. Both fields are set in the state, so the line is always
            // shown here.
            page = ReplaceAll(page, "%%WEBLINK%%", kSiteLineFragment);
            page = ReplaceAll(page, "IPB_REPLACE_BRNAME", state.WebName);
            page = ReplaceAll(page, "IPB_REPLACE_BRLINK", "http://linkzxfrwpkf.L");
            std::string entryName = entry;
            ASSERT_EQ(MakeArticlePage(state, text, entryName), page) << "text: " << ::testing::PrintToString(text);
        }
    }
}

} // namespace

} // namespace kv
