// Addresses written out in an article's text, in a text article and in a
// Markdown article alike: the link leads where the text says.
#include "builder/convert/article_page.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/markdown_article.h"
#include "recording_messenger.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {

struct AddressCase {
    const char* name;
    std::string text;
    std::string linked; // the text with its link, as a text article writes it
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

std::string Link(const std::string& marked, const std::string& shown)
{
    return "<a href=\"" + marked + "\">" + shown + "</a>";
}

// The text as it stands in the page, between the template's own pieces.
std::string Between(const std::string& page, const std::string& open, const std::string& close)
{
    const std::size_t start = page.find(open);
    const std::size_t end = page.find(close, start == std::string::npos ? 0 : start);
    if (start == std::string::npos || end == std::string::npos)
        return "<not found>";
    return page.substr(start + open.size(), end - start - open.size());
}

std::string EscapeQuotes(std::string text)
{
    // cmark writes a double quote of the text as an entity; those of our
    // anchor's attribute stay.
    std::string out;
    bool inTag = false;
    for (char c : text) {
        inTag = c == '<' ? true : c == '>' ? false : inTag;
        out += (c == '"' && !inTag) ? std::string("&quot;") : std::string(1, c);
    }
    return out;
}

class WrittenAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WrittenAddress, InATextArticle)
{
    BuilderState state;
    std::string entryName = "article.txt";
    const std::string page = MakeArticlePage(state, GetParam().text, entryName);
    EXPECT_EQ(Between(page, "<P><FONT size=2 face=Verdana>", "</FONT></P>"), GetParam().linked);
}

TEST_P(WrittenAddress, InAMarkdownArticle)
{
    BuilderState state;
    RecordingMessenger messenger;
    std::string entryName = "article.md";
    const std::string page = MakeMarkdownArticlePage(messenger, state, GetParam().text, entryName).value_or("");
    EXPECT_EQ(Between(page, "<p>", "</p>"), EscapeQuotes(GetParam().linked));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenAddress,
    ::testing::Values(
        AddressCase{"FullStopEndsTheSentence", "Read https://example.org/guide. Then",
                    "Read " + Link("https://linkzxfrwpkf.example.org/guide", "https://example.org/guide") + ". Then"},
        AddressCase{"QuestionAndExclamation", "Seen http://example.org/faq?! No",
                    "Seen " + Link("http://linkzxfrwpkf.example.org/faq", "http://example.org/faq") + "?! No"},
        AddressCase{"ColonAndSemicolon", "At https://example.org/a: and https://example.org/b; so",
                    "At " + Link("https://linkzxfrwpkf.example.org/a", "https://example.org/a") + ": and " +
                        Link("https://linkzxfrwpkf.example.org/b", "https://example.org/b") + "; so"},
        AddressCase{"DoubleQuotes", "He wrote \"https://example.org/a\" there",
                    "He wrote \"" + Link("https://linkzxfrwpkf.example.org/a", "https://example.org/a") + "\" there"},
        AddressCase{"SingleQuotes", "Type 'https://example.org/b' here",
                    "Type '" + Link("https://linkzxfrwpkf.example.org/b", "https://example.org/b") + "' here"},
        AddressCase{"UnbalancedClosingParenthesis", "Pruning (see https://example.org/x) helps",
                    "Pruning (see " + Link("https://linkzxfrwpkf.example.org/x", "https://example.org/x") + ") helps"},
        AddressCase{"ParenthesisThenFullStop", "Pruning (https://example.org/x). Next",
                    "Pruning (" + Link("https://linkzxfrwpkf.example.org/x", "https://example.org/x") + "). Next"},
        AddressCase{"PairInsideKeptTheOuterLeftOut", "Roses (https://en.example/wiki/Rose_(plant)) bloom",
                    "Roses (" +
                        Link("https://linkzxfrwpkf.en.example/wiki/Rose_(plant)", "https://en.example/wiki/Rose_(plant)") +
                        ") bloom"},
        AddressCase{"UnbalancedSquareBracket", "Note [https://example.org/n] here",
                    "Note [" + Link("https://linkzxfrwpkf.example.org/n", "https://example.org/n") + "] here"},
        AddressCase{"LetterOutsideAsciiInTheSiteName", "Visit https://m\xC3\xBCnchen.example/x today",
                    "Visit https://m\xC3\xBCnchen.example/x today"},
        AddressCase{"SiteNameOutsideAscii", "Visit https://\xE4\xBE\x8B.example/page today",
                    "Visit https://\xE4\xBE\x8B.example/page today"},
        AddressCase{"AlreadyMarked", "Shop at http://linkzxfrwpkf.shop.example/ now",
                    "Shop at " + Link("http://linkzxfrwpkf.shop.example/", "http://linkzxfrwpkf.shop.example/") + " now"},
        AddressCase{"AlreadyMarkedSecure", "Shop at https://linkzxfrwpkf.shop.example/ now",
                    "Shop at " + Link("https://linkzxfrwpkf.shop.example/", "https://linkzxfrwpkf.shop.example/") +
                        " now"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
