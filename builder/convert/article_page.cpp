#include "builder/convert/article_page.h"

#include "builder/convert/advert_block.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/external_link.h"
#include "builder/convert/page_templates.h"
#include "common/text_encoding.h"
#include "common/text_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kv {

namespace {

// Stands in for a line end while line ends are rewritten; an article that
// happens to contain it gets a line end there.
constexpr std::string_view kLineEndMarker = "(DSJZJKSH)";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kBlankLine = "\r\n\r\n";

// Each rule below is one pass that writes into `out` and returns true, or
// returns false without writing when it would change nothing. The rules are
// written as single passes equivalent to the chains of replacements they
// stand for, so a large article is walked a fixed number of times.

bool StartsWithAt(std::string_view text, std::size_t at, std::string_view what)
{
    return text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

// The next occurrence of a needle at or after a position, for positions that
// only grow: each search starts where the last one stopped, so a pass over
// the text costs one walk per needle.
class NextOf {
public:
    NextOf(std::string_view text, std::string_view needle)
        : m_text(text), m_needle(needle), m_pos(text.find(needle))
    {
    }
    std::size_t At(std::size_t i)
    {
        if (m_pos < i)
            m_pos = m_text.find(m_needle, i);
        return m_pos;
    }

private:
    std::string_view m_text;
    std::string_view m_needle;
    std::size_t m_pos;
};

// The next web address at or after a position that only grows, with its
// end, so the address is measured once.
class NextAddress {
public:
    explicit NextAddress(std::string_view text) : m_text(text), m_next(FindWebAddress(text, 0)) {}
    std::size_t At(std::size_t i)
    {
        if (m_next.start < i)
            m_next = FindWebAddress(m_text, i);
        return m_next.start;
    }
    // The end of the address At last returned.
    std::size_t End() const { return m_next.end; }

private:
    std::string_view m_text;
    WebAddress m_next;
};

std::size_t FirstNonAscii(std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

// Older articles written on Windows arrive in windows-1252; pages are UTF-8.
bool ConvertToUtf8(std::string_view text, std::string& out)
{
    const std::size_t firstHigh = FirstNonAscii(text);
    if (firstHigh == text.size() || IsValidUtf8(text.substr(firstHigh)))
        return false;
    out = Windows1252ToUtf8(text);
    return true;
}

bool IsNumberSeparator(char c)
{
    return c == '_' || c == '-' || c == '.' || c == ' ';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Authors number their files to order them ("01_why_prune.txt", "1.2 roots");
// the number is for the sort, not for the reader. A name that is nothing but
// numbers ("2024.05") keeps them, and a word that starts with digits ("2nd")
// is no number.
std::string_view WithoutLeadingNumber(std::string_view name)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < name.size() && IsDigit(name[end]))
            ++end;
        if (end == start || end == name.size() || !IsNumberSeparator(name[end]))
            break;
        while (end < name.size() && IsNumberSeparator(name[end]))
            ++end;
        start = end;
    }
    const std::string_view rest = name.substr(start);
    return std::all_of(rest.begin(), rest.end(), IsDigit) ? name : rest;
}

} // namespace

std::string ArticleTitleFromName(std::string_view entryName)
{
    const std::size_t dot = entryName.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? entryName : entryName.substr(0, dot);
    std::string title(WithoutLeadingNumber(base));
    std::replace(title.begin(), title.end(), '_', ' ');
    std::replace(title.begin(), title.end(), '-', ' ');
    return CapitaliseWords(title);
}

namespace {

// When CRs and LFs do not pair up, every CR LF, lone CR, lone LF and the
// line-end marker becomes CR LF, so the later rules see one kind of line end.
bool UnifyLineEnds(std::string_view text, std::string& out)
{
    const std::size_t crs = CountByte(text, '\r');
    const std::size_t lfs = CountByte(text, '\n');
    if (crs == lfs)
        return false;
    out.clear();
    out.reserve(text.size() + lfs + crs);
    NextOf nextCr(text, "\r");
    NextOf nextLf(text, "\n");
    NextOf nextMarker(text, kLineEndMarker);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t stop = std::min({nextCr.At(i), nextLf.At(i), nextMarker.At(i), text.size()});
        out.append(text, i, stop - i);
        i = stop;
        if (i == text.size())
            break;
        out += kCrLf;
        if (text[i] == '(')
            i += kLineEndMarker.size();
        else
            i += StartsWithAt(text, i, kCrLf) ? 2 : 1;
    }
    return true;
}

bool ReplaceInto(std::string_view text, std::string_view from, std::string_view to, std::string& out)
{
    std::size_t hit = text.find(from);
    if (hit == std::string_view::npos)
        return false;
    out.clear();
    out.reserve(text.size());
    std::size_t copied = 0;
    while (hit != std::string_view::npos) {
        out.append(text, copied, hit - copied);
        out += to;
        copied = hit + from.size();
        hit = text.find(from, copied);
    }
    out.append(text, copied);
    return true;
}

// The author often repeats the title as the article's first line. Returns
// how many characters to drop from the start.
std::size_t RepeatedTitleLength(std::string_view text, std::string_view title)
{
    const std::size_t lineEnd = text.find(kCrLf);
    if (lineEnd == std::string_view::npos)
        return 0;
    if (ToLowerAscii(Trim(text.substr(0, lineEnd))) != ToLowerAscii(Trim(title)))
        return 0;
    std::size_t drop = lineEnd + kCrLf.size();
    while (drop < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[drop])))
        ++drop;
    return drop;
}

// Text wrapped by hand (at least 3 blank lines, and at least one other line
// end per 100 characters) has the lines inside its paragraphs joined.
bool JoinHardWrappedLines(std::string_view text, std::string& out)
{
    // Blank lines are matched left to right; the other line ends are counted
    // in what remains once those blank lines are taken out, where a CR just
    // before a blank line and an LF just after it meet.
    std::size_t blankLines = 0;
    std::size_t otherLineEnds = 0;
    bool afterCr = false; // the last character left in is a CR
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t cr = std::min(text.find('\r', i), text.size());
        if (cr > i) {
            if (afterCr && text[i] == '\n')
                ++otherLineEnds;
            afterCr = false;
        }
        if (cr == text.size())
            break;
        if (StartsWithAt(text, cr, kBlankLine)) {
            ++blankLines;
            afterCr = afterCr && cr == i;
            i = cr + kBlankLine.size();
        } else if (cr + 1 < text.size() && text[cr + 1] == '\n') {
            ++otherLineEnds;
            afterCr = false;
            i = cr + 2;
        } else {
            afterCr = true;
            i = cr + 1;
        }
    }
    if (blankLines < 3 || otherLineEnds < text.size() / 100)
        return false;
    out.clear();
    out.reserve(text.size());
    NextOf nextCrLf(text, kCrLf);
    NextOf nextMarker(text, kLineEndMarker);
    i = 0;
    while (i < text.size()) {
        const std::size_t stop = std::min({nextCrLf.At(i), nextMarker.At(i), text.size()});
        out.append(text, i, stop - i);
        i = stop;
        if (i == text.size())
            break;
        if (StartsWithAt(text, i, kBlankLine)) {
            out += kBlankLine;
            i += kBlankLine.size();
        } else if (text[i] == '\r') {
            out += ' ';
            i += kCrLf.size();
        } else {
            out += kBlankLine;
            i += kLineEndMarker.size();
        }
    }
    return true;
}

// Line ends become HTML breaks and "http://" and "https://" addresses marked
// links, in one pass. An address stops at a CR, which is where the break is
// inserted, so it ends before the "<br>" just as it would after a separate
// pass; the search goes on after the anchor, so the marked copy is never
// linked again.
void LineEndsAndLinksToHtml(std::string_view text, std::string& out)
{
    const std::size_t blankLine = text.find(kBlankLine);
    const bool hasParagraphs = blankLine != std::string_view::npos &&
                               static_cast<long long>(blankLine) <= static_cast<long long>(text.size()) - 30;
    const std::string_view lineBreak = hasParagraphs ? "<br>\r\n" : "<br><br>\r\n";
    out.reserve(out.size() + text.size() + text.size() / 8);
    NextOf nextCrLf(text, kCrLf);
    NextAddress nextAddress(text);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t stop = std::min({nextCrLf.At(i), nextAddress.At(i), text.size()});
        out.append(text, i, stop - i);
        i = stop;
        if (i == text.size())
            break;
        if (text[i] == '\r') {
            out += lineBreak;
            i += kCrLf.size();
            continue;
        }
        const std::size_t end = nextAddress.End();
        const std::string_view address = text.substr(i, end - i);
        out += "<a href=\"";
        AppendWrittenAddress(out, address);
        out += "\">";
        out += address;
        out += "</a>";
        i = end;
    }
}

// The replacements that follow the article text into the page: the course
// name, then the site line.
struct PageFill {
    std::vector<std::pair<std::string_view, std::string>> replacements;
};

PageFill MakePageFill(const BuilderState& state)
{
    PageFill fill;
    fill.replacements.emplace_back("REPLACEPACKAGENAME", state.ProductName);
    for (auto& replacement : SiteLineReplacements(state))
        fill.replacements.push_back(std::move(replacement));
    return fill;
}

void ApplyPageFill(const PageFill& fill, std::string& text, std::string& scratch)
{
    for (const auto& [from, to] : fill.replacements)
        if (ReplaceInto(text, from, to, scratch))
            text.swap(scratch);
}

} // namespace

std::string CapitaliseWords(std::string_view text)
{
    std::string result(text);
    bool wordStart = true;
    for (char& c : result) {
        if (c == ' ') {
            wordStart = true;
            continue;
        }
        if (wordStart && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        wordStart = false;
    }
    return result;
}

std::string FillArticlePage(const BuilderState& state, std::string_view pageTemplate, std::string_view title,
                            std::string_view body)
{
    std::string page(pageTemplate);
    FillPageTitle(page, PartPageTitle(title, state.ProductName));
    ReplaceAllInPlace(page, "%%ADVERT%%", MakeAdvertBlock(state));
    // The title comes from a file name, which may hold markup.
    ReplaceAllInPlace(page, "ARTICLETITLE", EscapeHtmlText(title));
    ReplaceAllInPlace(page, "ARTICLETEXT", body);
    std::string scratch;
    ApplyPageFill(MakePageFill(state), page, scratch);
    LinkCourseStyleSheet(state, page);
    return page;
}

namespace {
std::string MakeArticlePageBody(const BuilderState& state, std::string_view articleText, std::string& entryName);
} // namespace

std::string MakeArticlePage(const BuilderState& state, std::string_view articleText, std::string& entryName)
{
    std::string page = MakeArticlePageBody(state, articleText, entryName);
    LinkCourseStyleSheet(state, page);
    return page;
}

namespace {

std::string MakeArticlePageBody(const BuilderState& state, std::string_view articleText, std::string& entryName)
{
    std::string page(ArticlePageTemplate(state.Layout));
    const std::string title = ArticleTitleFromName(entryName);
    FillPageTitle(page, PartPageTitle(title, state.ProductName));
    ReplaceAllInPlace(page, "%%ADVERT%%", MakeAdvertBlock(state));

    entryName = title + ".html";
    // The title comes from a file name, which may hold markup.
    ReplaceAllInPlace(page, "ARTICLETITLE", EscapeHtmlText(title));

    // The passes read `current` and write into whichever buffer it does not
    // point into; the caller's text is never copied unless a rule changes it.
    std::string buffers[2];
    int spare = 0;
    std::string_view current = articleText;
    auto apply = [&](auto&& rule) {
        if (rule(current, buffers[spare])) {
            current = buffers[spare];
            spare ^= 1;
        }
    };
    apply(ConvertToUtf8);
    apply(UnifyLineEnds);
    // Both blank-line rules need a line that starts with a space.
    if (current.find("\r\n ") != std::string_view::npos) {
        apply([](std::string_view text, std::string& out) { return ReplaceInto(text, "\r\n \r\n", kBlankLine, out); });
        apply([](std::string_view text, std::string& out) { return ReplaceInto(text, "\r\n  \r\n", kBlankLine, out); });
    }
    std::size_t lead = 0;
    while (lead < current.size() && IsAsciiSpace(static_cast<unsigned char>(current[lead])))
        ++lead;
    current.remove_prefix(lead);
    current.remove_prefix(RepeatedTitleLength(current, title));
    apply(JoinHardWrappedLines);

    const PageFill fill = MakePageFill(state);
    constexpr std::string_view kTextSlot = "ARTICLETEXT";
    const std::size_t slot = page.find(kTextSlot);
    const bool oneSlot = slot != std::string::npos && page.find(kTextSlot, slot + kTextSlot.size()) == std::string::npos;

    // The template's own slot lies between ">" and "<", which no placeholder
    // contains, so no replacement can reach across its edges: the text and
    // the page around it can be filled apart. The text is converted straight
    // into the page, and moved only when it holds a placeholder itself.
    std::string before = page.substr(0, oneSlot ? slot : 0);
    ApplyPageFill(fill, before, buffers[spare]);
    std::string result = std::move(before);
    const std::size_t textStart = result.size();
    LineEndsAndLinksToHtml(current, result);
    std::size_t textEnd = result.size();
    while (textEnd > textStart && IsAsciiSpace(static_cast<unsigned char>(result[textEnd - 1])))
        --textEnd;
    result.resize(textEnd);
    std::size_t textLead = textStart;
    while (textLead < textEnd && IsAsciiSpace(static_cast<unsigned char>(result[textLead])))
        ++textLead;
    result.erase(textStart, textLead - textStart);

    if (!oneSlot) {
        // The title or the advert brought more slots: fill the whole page in turn.
        std::string text = result.substr(textStart);
        ReplaceAllInPlace(page, kTextSlot, text);
        ApplyPageFill(fill, page, buffers[spare]);
        return page;
    }
    const std::string_view text = std::string_view(result).substr(textStart);
    // Without any of these the chain of replacements finds nothing to do.
    bool textHasPlaceholder = false;
    for (std::string_view placeholder : {"REPLACEPACKAGENAME", "%%WEBLINK%%", "IPB_REPLACE_BR"})
        textHasPlaceholder = textHasPlaceholder || text.find(placeholder) != std::string_view::npos;
    if (textHasPlaceholder) {
        std::string filled(text);
        ApplyPageFill(fill, filled, buffers[spare]);
        result.resize(textStart);
        result += filled;
    }
    std::string after = page.substr(slot + kTextSlot.size());
    ApplyPageFill(fill, after, buffers[spare]);
    result += after;
    return result;
}

} // namespace

} // namespace kv
