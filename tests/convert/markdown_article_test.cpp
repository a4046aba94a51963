/*
 * Feeds Markdown articles to MakeMarkdownArticlePage and checks the HTML page that comes back.
 * Most suites go through MarkdownBody, which cuts the converted article out of the page so that a
 * case can state its exact markup; the MarkdownPage tests look at the page around it, in the
 * classic and modern layouts. The bounds suite calls the converter directly, because there the
 * result is either a page or a refusal: no value, and one error naming the article. The entry name
 * is both input and output, as it supplies the title and is replaced with the name of the HTML
 * file.
 */
#include "builder/convert/markdown_article.h"

#include "builder/convert/advert_block.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/markdown_bounds.h"
#include "builder/convert/page_layout.h"
#include "recording_messenger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kv {

namespace {

// MarkdownBody needs this exact text to find where the article starts. It is the classic layout's
// wrapper; the modern layout opens the article with a different element, so MarkdownBody does not
// suit modern pages.
constexpr std::string_view kBlockOpen = "<DIV style=\"font-family: Verdana; font-size: small\">";
// Includes the start of the markup that follows the article, since a closing tag alone would be
// too weak a mark for the end. A change to that part of the page template has to be repeated here.
constexpr std::string_view kBlockClose = "</DIV>\r\n            <P align=center><FONT size=2 face=Verdana><BR><A style";

// The converted article as it stands in the page.
std::string MarkdownBody(const std::string& markdown, std::string entryName = "article.md",
                         std::vector<std::string> stored = {})
{
    // A default state gives the classic layout, which both marks above rely on.
    BuilderState state;
    RecordingMessenger messenger;
    // A refused article becomes an empty page here, which then fails the search for the marks
    // below. entryName is this function's own copy, so the converter's renaming of it does not
    // reach the caller.
    const std::string page = MakeMarkdownArticlePage(messenger, state, markdown, entryName, stored).value_or("");
    const std::size_t start = page.find(kBlockOpen);
    // Searches from the back, so the last match in the page counts and not an earlier one.
    const std::size_t end = page.rfind(kBlockClose);
    // The order check keeps the unsigned length below from wrapping round. The text returned on
    // failure differs from an empty article, so the "Empty" case, which expects "", cannot pass
    // just because no block was found.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "<no article block found>";
    return page.substr(start + kBlockOpen.size(), end - start - kBlockOpen.size());
}

struct MarkdownCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique within its instantiation.
    const char* name;
    // Matters to the result: the title is made from it, and an opening line that repeats the title
    // is dropped from the article.
    std::string entryName;
    std::string markdown;
    // The exact text between the two marks, so line ends count: the converter writes CR LF even
    // where the Markdown has a bare LF.
    std::string body;
};

void PrintTo(const MarkdownCase& c, std::ostream* os) { *os << c.name; }

// Instantiated twice below, as "Cases" and "Gfm", so both sets run through the same comparison.
class Markdown : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(Markdown, ArticleBecomesHtml)
{
    EXPECT_EQ(MarkdownBody(GetParam().markdown, GetParam().entryName), GetParam().body);
}

// "01_why_prune.md" gives the title "Why Prune", so an opening "# Why Prune" disappears, as does a
// plain first paragraph "why PRUNE", while "## Tools" stays. Web links get a prefix before the
// host and a lower-case scheme, but the host keeps its case; relative and mail links are
// untouched. A bare address ends before a comma, a closing full stop or an escaped angle bracket.
// A script block is replaced whole by one comment, whereas inline tags are replaced one by one and
// the text between them stays. The Windows-1252 bytes come out as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Markdown,
    ::testing::Values(
        MarkdownCase{"HeadingListLinkAndAddress", "01_why_prune.md",
                     "# Why Prune\n\nPruning keeps a tree *healthy*.\n\n## What you need\n\n- sharp shears\n"
                     "- a [saw](https://tools.example/saw)\n- gloves, see http://gloves.example/fit_and_size.\n",
                     "<p>Pruning keeps a tree <em>healthy</em>.</p>\r\n<h2>What you need</h2>\r\n<ul>\r\n"
                     "<li>sharp shears</li>\r\n"
                     "<li>a <a href=\"https://linkzxfrwpkf.tools.example/saw\">saw</a></li>\r\n"
                     "<li>gloves, see <a href=\"http://linkzxfrwpkf.gloves.example/fit_and_size\">"
                     "http://gloves.example/fit_and_size</a>.</li>\r\n</ul>"},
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

// GitHub's extras, in the classic layout as cmark-gfm writes them; the
// modern layout adds its hooks (ModernLayoutHooks below).
INSTANTIATE_TEST_SUITE_P(
    Gfm, Markdown,
    ::testing::Values(
        MarkdownCase{"Table", "a.md", "| Tool | Use |\n|------|-----|\n| saw | big cuts |\n",
                     "<table>\r\n<thead>\r\n<tr>\r\n<th>Tool</th>\r\n<th>Use</th>\r\n</tr>\r\n</thead>\r\n<tbody>\r\n"
                     "<tr>\r\n<td>saw</td>\r\n<td>big cuts</td>\r\n</tr>\r\n</tbody>\r\n</table>"},
        MarkdownCase{"TableAlignment", "a.md", "| L | C | R |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n",
                     "<table>\r\n<thead>\r\n<tr>\r\n<th align=\"left\">L</th>\r\n<th align=\"center\">C</th>\r\n"
                     "<th align=\"right\">R</th>\r\n</tr>\r\n</thead>\r\n<tbody>\r\n<tr>\r\n"
                     "<td align=\"left\">1</td>\r\n<td align=\"center\">2</td>\r\n<td align=\"right\">3</td>\r\n"
                     "</tr>\r\n</tbody>\r\n</table>"},
        MarkdownCase{"TableAfterAParagraphLine", "a.md", "Tools:\n| a | b |\n|---|---|\n| c | d |",
                     "<p>Tools:</p>\r\n<table>\r\n<thead>\r\n<tr>\r\n<th>a</th>\r\n<th>b</th>\r\n</tr>\r\n</thead>\r\n"
                     "<tbody>\r\n<tr>\r\n<td>c</td>\r\n<td>d</td>\r\n</tr>\r\n</tbody>\r\n</table>"},
        MarkdownCase{"ShortRowFilledLongRowCut", "a.md", "a|b\n-|-\nc\nd|e|f",
                     "<table>\r\n<thead>\r\n<tr>\r\n<th>a</th>\r\n<th>b</th>\r\n</tr>\r\n</thead>\r\n<tbody>\r\n"
                     "<tr>\r\n<td>c</td>\r\n<td></td>\r\n</tr>\r\n<tr>\r\n<td>d</td>\r\n<td>e</td>\r\n</tr>\r\n"
                     "</tbody>\r\n</table>"},
        MarkdownCase{"RawHtmlInACellStaysOut", "a.md",
                     "| a | b |\n|---|---|\n| <script>alert(1)</script> | <b onclick=\"x()\">c</b> &lt;i&gt; |",
                     "<table>\r\n<thead>\r\n<tr>\r\n<th>a</th>\r\n<th>b</th>\r\n</tr>\r\n</thead>\r\n<tbody>\r\n"
                     "<tr>\r\n<td><!-- raw HTML omitted -->alert(1)<!-- raw HTML omitted --></td>\r\n"
                     "<td><!-- raw HTML omitted -->c<!-- raw HTML omitted --> &lt;i&gt;</td>\r\n</tr>\r\n</tbody>\r\n"
                     "</table>"},
        MarkdownCase{"AddressInACellLinked", "a.md", "| where |\n|---|\n| see https://a.example/x. |",
                     "<table>\r\n<thead>\r\n<tr>\r\n<th>where</th>\r\n</tr>\r\n</thead>\r\n<tbody>\r\n<tr>\r\n"
                     "<td>see <a href=\"https://linkzxfrwpkf.a.example/x\">https://a.example/x</a>.</td>\r\n</tr>\r\n"
                     "</tbody>\r\n</table>"},
        MarkdownCase{"PipesWithoutADelimiterRowStayText", "a.md", "a | b\nc | d",
                     "<p>a | b\r\nc | d</p>"},
        MarkdownCase{"TaskList", "a.md", "- [ ] sharpen\n- [x] oil\n- [y] not a task",
                     "<ul>\r\n<li><input type=\"checkbox\" disabled=\"\" /> sharpen</li>\r\n"
                     "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> oil</li>\r\n"
                     "<li>[y] not a task</li>\r\n</ul>"},
        MarkdownCase{"Footnote", "a.md", "Prune[^1] in spring[^late].\n\n[^1]: Or *late winter*.\n[^late]: Sap.\n",
                     "<p>Prune<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" data-footnote-ref>1</a>"
                     "</sup> in spring<sup class=\"footnote-ref\"><a href=\"#fn-late\" id=\"fnref-late\" "
                     "data-footnote-ref>2</a></sup>.</p>\r\n"
                     "<section class=\"footnotes\" data-footnotes>\r\n<ol>\r\n<li id=\"fn-1\">\r\n"
                     "<p>Or <em>late winter</em>. <a href=\"#fnref-1\" class=\"footnote-backref\" "
                     "data-footnote-backref aria-label=\"Back to content\">\xE2\x86\xA9</a></p>\r\n"
                     "</li>\r\n<li id=\"fn-late\">\r\n"
                     "<p>Sap. <a href=\"#fnref-late\" class=\"footnote-backref\" data-footnote-backref "
                     "aria-label=\"Back to content\">\xE2\x86\xA9</a></p>\r\n"
                     "</li>\r\n</ol>\r\n</section>"},
        MarkdownCase{"FootnoteWithoutItsNoteStaysText", "a.md", "Prune[^9].",
                     "<p>Prune[^9].</p>"},
        MarkdownCase{"StrikethroughTakesTwoTildes", "a.md", "~~gone~~ but ~5 to ~10 minutes",
                     "<p><del>gone</del> but ~5 to ~10 minutes</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The modern stylesheet's hooks: a table scrolls in its own box and a task
// item is marked for the checkbox to stand where the bullet would.
TEST(MarkdownPage, ModernLayoutWrapsTablesAndMarksTasks)
{
    BuilderState state;
    state.Layout = PageLayout::Modern;
    RecordingMessenger messenger;
    // Has to be a named variable, because the converter writes the new file name into it.
    std::string entryName = "a.md";
    const std::string page =
        MakeMarkdownArticlePage(messenger, state, "a|b\n-|-\nc|d\n\n- [ ] sharpen\n- oil", entryName).value();
    // The table's scroll box directly follows the opening of the article, so nothing else may be
    // written between them.
    EXPECT_NE(page.find("<div class=\"text\" dir=\"auto\"><div class=\"table-scroll\"><table>\r\n<thead>"),
              std::string::npos);
    // Runs from the end of the table through both list items, so it also fixes their order. The
    // item with a checkbox gets the "task" class and the plain one does not, though they share a
    // list.
    EXPECT_NE(page.find("</table></div>\r\n<ul>\r\n<li class=\"task\" dir=\"auto\"><input type=\"checkbox\" "
                        "disabled=\"\" /> sharpen</li>\r\n<li dir=\"auto\">oil</li>"),
              std::string::npos);
}

TEST(MarkdownPage, CarriesTitleAdvertAndSiteLineOfATextArticle)
{
    BuilderState state;
    state.ProductName = "Orchard Basics";
    state.WebName = "My Orchard";
    state.WebLink = "https://orchard.example";
    state.AdvertTitle2 = "Shears for sale";
    state.AdvertLink2 = "https://shop.example";
    std::string entryName = "03-winter_cuts.md";
    RecordingMessenger messenger;
    const std::string page = MakeMarkdownArticlePage(messenger, state, "# Step one\n\nCut.", entryName).value();

    // The leading number goes, separators become spaces, words get capitals and the extension
    // changes: "03-winter_cuts.md" becomes "Winter Cuts.html".
    EXPECT_EQ(entryName, "Winter Cuts.html");
    // The title comes from the file name and not from the article's first heading, "Step one".
    EXPECT_NE(page.find("<STRONG>Winter Cuts</STRONG>"), std::string::npos);
    EXPECT_NE(page.find("Orchard Basics<BR>"), std::string::npos);
    // The site link gets the same host prefix as web links inside an article.
    EXPECT_NE(page.find("From&nbsp;&nbsp;<A href=\"https://linkzxfrwpkf.orchard.example\" style=\"color:#000000\">"
                        "My Orchard</A>"),
              std::string::npos);
    // Builds the expected block from the same state, so this test follows changes to the advert
    // markup and checks just that the page carries it.
    EXPECT_NE(page.find(MakeAdvertBlock(state)), std::string::npos);
    // "Step one" differs from the title "Winter Cuts", so the heading is kept. Compare the case
    // "HeadingListLinkAndAddress", where the two agree and it is dropped.
    EXPECT_NE(page.find(std::string(kBlockOpen) + "<h1>Step one</h1>\r\n<p>Cut.</p></DIV>"), std::string::npos);
    // A mark left in the page would show up as text to the reader, so none of these may remain
    // after filling.
    for (const char* placeholder : {"ARTICLETITLE", "ARTICLETEXT", "REPLACEPACKAGENAME", "%%WEBLINK%%", "%%ADVERT%%"})
        EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
}

// Raw HTML stays out but for players of stored media, which are written
// again as our own markup.
struct MediaCase {
    const char* name;
    std::string markdown;
    // An omission comment in this text means that a tag was refused. Players that pass are
    // compared in their rewritten form, with lower-case names and quoted values.
    std::string body;
};

void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.name; }

class MarkdownMedia : public ::testing::TestWithParam<MediaCase> {};

TEST_P(MarkdownMedia, OnlyStoredMediaPassesAsOurMarkup)
{
    // The last argument lists the files stored in the course. "other.mp4" and "x.jpg" are absent
    // from it, and the cases that use them rely on that.
    EXPECT_EQ(MarkdownBody(GetParam().markdown, "article.md", {"clip.mp4", "bell.ogg", "still.jpg", "a.md"}),
              GetParam().body);
}

// The first case keeps the source, controls, size and poster, quotes the bare 640 and drops the
// event handler and autoplay. A poster that is not stored refuses the whole player, not just the
// poster. The remote address is refused although it ends in the stored name "clip.mp4". A player
// left open is closed before the next paragraph. Beside a player, the script's two tags are
// replaced separately and "alert(1)" remains as plain text. In a table cell even a player of a
// stored file is left out, with one comment for each of its tags.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownMedia,
    ::testing::Values(
        MediaCase{"VideoOfAStoredFile",
                  "<video src=\"clip.mp4\" controls width=640 height='360' poster=\"still.jpg\" onplay=\"x()\" "
                  "autoplay></video>",
                  "<p><video src=\"clip.mp4\" controls width=\"640\" height=\"360\" poster=\"still.jpg\"></video></p>"},
        MediaCase{"AudioWithSources",
                  "<AUDIO controls>\n  <source src=\"bell.ogg\">\n</AUDIO>",
                  "<audio controls>\r\n<source src=\"bell.ogg\">\r\n</audio>"},
        MediaCase{"UnclosedPlayerIsClosed", "<video src=\"clip.mp4\">\n\nAfter.",
                  "<video src=\"clip.mp4\"></video>\r\n<p>After.</p>"},
        MediaCase{"InlinePlayer", "See <video src=\"clip.mp4\" controls></video> here.",
                  "<p>See <video src=\"clip.mp4\" controls></video> here.</p>"},
        MediaCase{"FileNotStored", "<video src=\"other.mp4\"></video>", "<p><!-- raw HTML omitted --></p>"},
        MediaCase{"RemoteFile", "<video src=\"https://x.example/clip.mp4\"></video>", "<p><!-- raw HTML omitted --></p>"},
        MediaCase{"PosterNotStored", "<video src=\"clip.mp4\" poster=\"x.jpg\"></video>",
                  "<p><!-- raw HTML omitted --></p>"},
        MediaCase{"ScriptNeverPasses", "<script>alert(1)</script>", "<!-- raw HTML omitted -->"},
        MediaCase{"ScriptBesideAPlayer", "<video src=\"clip.mp4\"></video><script>alert(1)</script>",
                  "<p><video src=\"clip.mp4\"></video><!-- raw HTML omitted -->alert(1)<!-- raw HTML omitted --></p>"},
        MediaCase{"ScriptBlock", "<script>\nalert(1)\n</script>", "<!-- raw HTML omitted -->"},
        MediaCase{"QuoteInAttributeIsText", "<video src=\"clip.mp4\" width=\"1\\\"onerror\"></video>",
                  "<p>&lt;video src=&quot;clip.mp4&quot; width=&quot;1&quot;onerror&quot;&gt;</p>"},
        MediaCase{"OtherTagStaysOut", "<iframe src=\"clip.mp4\"></iframe>", "<!-- raw HTML omitted -->"},
        // A table cell holds no markup of ours.
        MediaCase{"PlayerInATableCellStaysOut", "| a |\n|---|\n| <audio src=\"bell.ogg\" controls></audio> |",
                  "<table>\r\n<thead>\r\n<tr>\r\n<th>a</th>\r\n</tr>\r\n</thead>\r\n<tbody>\r\n<tr>\r\n"
                  "<td><!-- raw HTML omitted --><!-- raw HTML omitted --></td>\r\n</tr>\r\n</tbody>\r\n</table>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Inputs cmark cannot take in linear time or bounded memory are refused by
// name before it sees them; what stays below the limits converts quickly.
struct BoundsCase {
    const char* name;
    // Where a case aims at another limit, the input has to stay within the size limit too, or it
    // would be refused with the wrong error. For example, 100000 copies of the six-byte bracket
    // unit make 600000 bytes, well below 2 MB.
    std::string markdown;
    std::string error; // "" when it converts
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

// Returns an empty string for zero times. The result is a new string, so calls can be nested to
// build lines, then paragraphs, then whole articles.
std::string Repeat(std::string_view unit, std::size_t times)
{
    std::string text;
    // Reserves the full length at once, as some inputs run to megabytes and would otherwise be
    // copied repeatedly while growing.
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// Limits are tested from both sides: 33 nested quotes are refused and 32 pass, one byte over the
// largest size is refused and the exact size passes, 129 columns are refused and 128 pass.
class MarkdownBounds : public ::testing::TestWithParam<BoundsCase> {};

// Brackets are counted per paragraph and not per article. 501 lines of the bracket unit hold 1002
// and are refused, and so are 400 + 101 units on two lines of one paragraph. Paragraphs of 500
// units hold exactly 1000 and pass however many follow, up to the size limit. List items count
// separately as well, so 40000 items with two brackets each convert.
TEST_P(MarkdownBounds, RefusedByNameOrConvertedInBoundedTime)
{
    // A reference, since copying the case would copy an input of up to several megabytes.
    const BoundsCase& c = GetParam();
    BuilderState state;
    RecordingMessenger messenger;
    std::string entryName = "hostile.md";
    // The input already exists at this point, so the time covers the conversion and not the
    // building of the text. The steady clock is not moved by changes to the system time.
    const auto started = std::chrono::steady_clock::now();
    const std::optional<std::string> page = MakeMarkdownArticlePage(messenger, state, c.markdown, entryName);
    const auto took = std::chrono::steady_clock::now() - started;
    // The inputs the limits keep out take minutes; a sanitizer build takes a
    // few seconds for the largest that pass.
    EXPECT_LT(took, std::chrono::seconds(20)) << "a deadline, not a speed target";
    if (c.error.empty()) {
        EXPECT_TRUE(page.has_value());
        // An article within the limits must convert without any message, so a warning would fail
        // the test as well.
        EXPECT_TRUE(messenger.shown.empty());
    } else {
        EXPECT_FALSE(page.has_value());
        // Compares the complete list: exactly one error, with the limit, the line and the advice
        // word for word. A refusal for another reason therefore does not pass.
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{c.error});
    }
}

// Six bytes holding two opening brackets, so n copies count as 2n towards the limit of 1000.
const std::string kBangBrackets = "![[]()";
// A table of the most columns, 128 by 61 cells.
const std::string kWidestTable =
    Repeat("x|", 128) + "\n" + Repeat("-|", 128) + "\n" + Repeat(Repeat("x|", 128) + "\n", 60) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownBounds,
    ::testing::Values(
        BoundsCase{"BangBrackets100000", Repeat(kBangBrackets, 100000),
                   "Markdown article \"hostile.md\" has more than 1000 \"[\" in the paragraph that starts on line 1"
                   "\n\nPlease split the paragraph"},
        BoundsCase{"BracketsCountedPerParagraph", "Intro.\n\n" + Repeat(kBangBrackets, 400) + "\n" +
                                                    Repeat(kBangBrackets, 101),
                   "Markdown article \"hostile.md\" has more than 1000 \"[\" in the paragraph that starts on line 2"
                   "\n\nPlease split the paragraph"},
        BoundsCase{"CrLfDoesNotSplitAParagraph", Repeat(kBangBrackets + "\r\n", 501),
                   "Markdown article \"hostile.md\" has more than 1000 \"[\" in the paragraph that starts on line 1"
                   "\n\nPlease split the paragraph"},
        BoundsCase{"FiveMegabytes", Repeat(kBangBrackets + "\n\n", 5 * 1024 * 1024 / 8),
                   "Markdown article \"hostile.md\" is larger than 2 MB\n\nPlease split it into smaller articles"},
        BoundsCase{"JustOverTheSize", std::string(kMaxMarkdownBytes + 1, 'a'),
                   "Markdown article \"hostile.md\" is larger than 2 MB\n\nPlease split it into smaller articles"},
        BoundsCase{"DeepQuotes", "Text\n" + std::string(33, '>') + " deep",
                   "Markdown article \"hostile.md\" nests quotes more than 32 deep on line 2"},
        BoundsCase{"BracketsJustUnderTheLimitEveryParagraph",
                   Repeat(Repeat(kBangBrackets, 500) + "\n\n", kMaxMarkdownBytes / 3002), ""},
        BoundsCase{"ALinkOnEveryListItem", Repeat("- [a link](a.md) and ![a picture](b.png)\n", 40000), ""},
        BoundsCase{"NestedEmphasis", Repeat("*a **a ", 100000) + "b" + Repeat(" a** a*", 100000), ""},
        BoundsCase{"ManyBackticks", Repeat("e`` ", 200000), ""},
        BoundsCase{"QuotesAtTheLimit", std::string(32, '>') + " deep", ""},
        BoundsCase{"SizeAtTheLimit", std::string(kMaxMarkdownBytes, 'a'), ""},
        // Lines that look as if they ended a paragraph but do not, for
        // cmark: the brackets before and after them are one paragraph's.
        BoundsCase{"HashWithoutASpaceIsNoHeading", Repeat("#" + Repeat(kBangBrackets, 200) + "\n", 6),
                   "Markdown article \"hostile.md\" has more than 1000 \"[\" in the paragraph that starts on line 1"
                   "\n\nPlease split the paragraph"},
        BoundsCase{"AnotherNumberCannotStartAList", "Text\n" + Repeat("2. " + Repeat(kBangBrackets, 200) + "\n", 6),
                   "Markdown article \"hostile.md\" has more than 1000 \"[\" in the paragraph that starts on line 1"
                   "\n\nPlease split the paragraph"},
        BoundsCase{"IndentedItemIsMoreText", "Text\n" + Repeat("     - " + Repeat(kBangBrackets, 200) + "\n", 6),
                   "Markdown article \"hostile.md\" has more than 1000 \"[\" in the paragraph that starts on line 1"
                   "\n\nPlease split the paragraph"},
        BoundsCase{"ItemQuotedElsewhereIsMoreText",
                   "> - " + Repeat(kBangBrackets, 200) + "\n" + Repeat("- " + Repeat(kBangBrackets, 200) + "\n", 6),
                   "Markdown article \"hostile.md\" has more than 1000 \"[\" in the paragraph that starts on line 1"
                   "\n\nPlease split the paragraph"},
        BoundsCase{"LinksOnEveryNumberedItem", Repeat("1. [a](a.md)\n2. [b](b.md)\n   - [c](c.md)\n", 30000), ""},
        // Tables: cmark-gfm reads a paragraph again at each line that may
        // be a delimiter row, and fills short rows up to the header's width.
        BoundsCase{"DelimiterRowsThatOpenNoTable", Repeat("a|b\n-|-|-\n", 100000),
                   "Markdown article \"hostile.md\" has a line like a table's \"---\" row on line 1090, too far "
                   "below the blank line before it\n\nPlease put a blank line before the table"},
        BoundsCase{"TableBelowALongParagraph", Repeat("words and more words\n", 60000) + "a|b\n-|-\nc|d\n",
                   "Markdown article \"hostile.md\" has a line like a table's \"---\" row on line 60002, too far "
                   "below the blank line before it\n\nPlease put a blank line before the table"},
        BoundsCase{"TableTooWide", "Text\n\n" + Repeat("x|", 129) + "\n" + Repeat("-|", 129) + "\n",
                   "Markdown article \"hostile.md\" has a table of more than 128 columns on line 4"},
        BoundsCase{"ShortRowsCountAsWideAsTheHeader",
                   Repeat("x|", 128) + "\n" + Repeat("-|", 128) + "\n" + Repeat("x\n", 800000),
                   "Markdown article \"hostile.md\" has tables of more than 200000 cells in all by line 1564 (a row "
                   "counts as many as its table's header)\n\nPlease split the article"},
        BoundsCase{"FootnoteMarks", Repeat(Repeat("x[^a] ", 500) + "\n\n", 5) + "[^a]: A.\n",
                   "Markdown article \"hostile.md\" has more than 2000 footnote marks (\"[^\") by line 9"},
        BoundsCase{"WidestTablesEverywhere", Repeat(kWidestTable, kMaxMarkdownBytes / kWidestTable.size()), 
                   "Markdown article \"hostile.md\" has tables of more than 200000 cells in all by line 1614 (a row "
                   "counts as many as its table's header)\n\nPlease split the article"},
        BoundsCase{"WidestTablesUpToTheLimit", Repeat(kWidestTable, 25), ""},
        BoundsCase{"TableCellsJustUnderTheLimit",
                   Repeat("x|", 128) + "\n" + Repeat("-|", 128) + "\n" + Repeat("x\n", 780) + "\n" +
                       Repeat("a|b\n-|-\n" + Repeat("c|d\n", 1000) + "\n", 49),
                   ""},
        BoundsCase{"DashRowsInALongTable",
                   "a|b\n-|-\n" + Repeat("c|d\n", 3000) + Repeat("-|-\n", 10) + Repeat("c|d\n", 3000), ""},
        BoundsCase{"TasksEverywhere", Repeat("- [ ] a\n- [x] b\n", kMaxMarkdownBytes / 16), ""},
        BoundsCase{"FootnotesAtTheLimit",
                   Repeat(Repeat("x[^a] ", 500) + "\n\n", 3) + Repeat("[^b]: B.\n\n", 499) + "[^a]: A.\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
