/*
 * Checks how a Markdown article becomes a finished page. MarkdownBody runs MakeMarkdownArticlePage
 * with a default state and cuts out the text between two block markers, so the table of cases
 * compares only the converted article. The last test fills the state and looks at what surrounds
 * the article: title, product name, site line and advert. The entry name goes in as a file name
 * and is changed by the call, so it has to be a variable.
 */
#include "builder/convert/markdown_article.h"

#include "builder/convert/advert_block.h"
#include "builder/convert/builder_state.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {

constexpr std::string_view kBlockOpen = "<DIV style=\"font-family: Verdana; font-size: small\">";
// Runs on past the closing tag into the markup that follows, so that a bare closing DIV elsewhere
// in the page is not mistaken for the end of the article.
constexpr std::string_view kBlockClose = "</DIV>\r\n            <P align=center><FONT size=2 face=Verdana><BR><A style";

// The converted article as it stands in the page.
std::string MarkdownBody(const std::string& markdown, std::string entryName = "article.md")
{
    BuilderState state;
    const std::string page = MakeMarkdownArticlePage(state, markdown, entryName);
    const std::size_t start = page.find(kBlockOpen);
    // Searched from the end, so the last match counts if the closing text occurs twice.
    const std::size_t end = page.rfind(kBlockClose);
    // The fixed text keeps a missing block apart from an empty article, whose expected body is an
    // empty string.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "<no article block found>";
    return page.substr(start + kBlockOpen.size(), end - start - kBlockOpen.size());
}

struct MarkdownCase {
    const char* name;
    // Also decides the title: 01_why_prune.md gives Why Prune, and a first heading or paragraph
    // equal to it, ignoring case, is dropped from the body.
    std::string entryName;
    std::string markdown;
    std::string body;
};

void PrintTo(const MarkdownCase& c, std::ostream* os) { *os << c.name; }

class Markdown : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(Markdown, ArticleBecomesHtml)
{
    EXPECT_EQ(MarkdownBody(GetParam().markdown, GetParam().entryName), GetParam().body);
}

// Web links get linkzxfrwpkf. in front of the host, in the href only; the visible text is
// unchanged, and a scheme in capitals comes out in lower case. Relative and mailto links stay as
// they are, a javascript link loses its target, and raw HTML tags are replaced with a comment. A
// bare address ends before a comma or an & but keeps a final full stop, as in fit_and_size. in the
// first case. Bytes E9, 93 and 94 are read as Windows-1252 and come out as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Markdown,
    ::testing::Values(
        MarkdownCase{"HeadingListLinkAndAddress", "01_why_prune.md",
                     "# Why Prune\n\nPruning keeps a tree *healthy*.\n\n## What you need\n\n- sharp shears\n"
                     "- a [saw](https://tools.example/saw)\n- gloves, see http://gloves.example/fit_and_size.\n",
                     "<p>Pruning keeps a tree <em>healthy</em>.</p>\r\n<h2>What you need</h2>\r\n<ul>\r\n"
                     "<li>sharp shears</li>\r\n"
                     "<li>a <a href=\"https://linkzxfrwpkf.tools.example/saw\">saw</a></li>\r\n"
                     "<li>gloves, see <a href=\"http://linkzxfrwpkf.gloves.example/fit_and_size.\">"
                     "http://gloves.example/fit_and_size.</a></li>\r\n</ul>"},
        MarkdownCase{"AddressEndsAsInTextArticles", "a.md", "See https://a.com/x, then http://b.com&lt;i\r\nnext",
                     "<p>See <a href=\"https://linkzxfrwpkf.a.com/x\">https://a.com/x</a>, then "
                     "<a href=\"http://linkzxfrwpkf.b.com\">http://b.com</a>&lt;i\r\nnext</p>"},
        MarkdownCase{"AngleBracketAddress", "a.md", "Read <https://trees.example>.",
                     "<p>Read <a href=\"https://linkzxfrwpkf.trees.example\">https://trees.example</a>.</p>"},
        MarkdownCase{"AddressInLinkTextLinkedOnce", "a.md", "[see http://a.com](http://b.com)",
                     "<p><a href=\"http://linkzxfrwpkf.b.com\">see http://a.com</a></p>"},
        MarkdownCase{"AddressInCodeStaysCode", "a.md", "`http://a.com`\n\n    http://b.com\n",
                     "<p><code>http://a.com</code></p>\r\n<pre><code>http://b.com\r\n</code></pre>"},
        MarkdownCase{"SchemeInCapitalsMarked", "a.md", "[y](HTTPS://A.example/P)",
                     "<p><a href=\"https://linkzxfrwpkf.A.example/P\">y</a></p>"},
        MarkdownCase{"CourseFilesAndMailStayInTheCourse", "a.md",
                     "[next](next.html) ![road](road.png) [mail](mailto:ann@example.com)",
                     "<p><a href=\"next.html\">next</a> <img src=\"road.png\" alt=\"road\" /> "
                     "<a href=\"mailto:ann@example.com\">mail</a></p>"},
        MarkdownCase{"RawHtmlLeftOut", "a.md", "<script>alert(1)</script>\n\nText <b onclick=\"x()\">bold</b>",
                     "<!-- raw HTML omitted -->\r\n"
                     "<p>Text <!-- raw HTML omitted -->bold<!-- raw HTML omitted --></p>"},
        MarkdownCase{"ScriptLinkEmptied", "a.md", "[x](javascript:alert(1))", "<p><a href=\"\">x</a></p>"},
        MarkdownCase{"TitleParagraphInOtherCaseDropped", "01_why_prune.md", "why PRUNE\n\nCut in spring.",
                     "<p>Cut in spring.</p>"},
        MarkdownCase{"OtherFirstHeadingKept", "01_why_prune.md", "## Tools\n\nShears.",
                     "<h2>Tools</h2>\r\n<p>Shears.</p>"},
        MarkdownCase{"Windows1252Read", "a.md", "Caf\xe9 \x93ok\x94", "<p>Caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D</p>"},
        MarkdownCase{"Empty", "a.md", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownPage, CarriesTitleAdvertAndSiteLineOfATextArticle)
{
    BuilderState state;
    state.ProductName = "Orchard Basics";
    state.WebName = "My Orchard";
    state.WebLink = "https://orchard.example";
    state.AdvertTitle2 = "Shears for sale";
    state.AdvertLink2 = "https://shop.example";
    // Rewritten by the call: the leading number and its dash go, the underscore becomes a space,
    // the words get capitals and the extension becomes html.
    std::string entryName = "03-winter_cuts.md";
    const std::string page = MakeMarkdownArticlePage(state, "# Step one\n\nCut.", entryName);

    EXPECT_EQ(entryName, "Winter Cuts.html");
    EXPECT_NE(page.find("<STRONG>Winter Cuts</STRONG>"), std::string::npos);
    EXPECT_NE(page.find("Orchard Basics<BR>"), std::string::npos);
    EXPECT_NE(page.find("From&nbsp;&nbsp;<A href=\"https://linkzxfrwpkf.orchard.example\" style=\"color:#000000\">"
                        "My Orchard</A>"),
              std::string::npos);
    EXPECT_NE(page.find(MakeAdvertBlock(state)), std::string::npos);
    // Step one differs from the title Winter Cuts, so the heading stays. The block closes directly
    // after the last paragraph, without a line break.
    EXPECT_NE(page.find(std::string(kBlockOpen) + "<h1>Step one</h1>\r\n<p>Cut.</p></DIV>"), std::string::npos);
    for (const char* placeholder : {"ARTICLETITLE", "ARTICLETEXT", "REPLACEPACKAGENAME", "%%WEBLINK%%", "%%ADVERT%%"})
        EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
}

} // namespace

} // namespace kv
