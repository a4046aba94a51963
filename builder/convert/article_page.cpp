#include "builder/convert/article_page.h"

#include "builder/convert/advert_block.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/external_link.h"
#include "builder/convert/page_templates.h"
#include "common/text_encoding.h"
#include "common/text_ops.h"

#include <algorithm>

namespace {

// Stands in for a line end while line ends are rewritten; an article that
// happens to contain it gets a line end there.
constexpr std::string_view kLineEndMarker = "(DSJZJKSH)";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kBlankLine = "\r\n\r\n";

std::string TitleFromEntryName(std::string_view entryName)
{
    std::string title = Left(entryName, static_cast<long long>(entryName.size()) - 4);
    std::replace(title.begin(), title.end(), '_', ' ');
    std::replace(title.begin(), title.end(), '-', ' ');
    return CapitaliseWords(title);
}

// Lone CRs and LFs become CR LF, so the later rules see one kind of line end.
void UnifyLineEnds(std::string& text)
{
    const auto crs = std::count(text.begin(), text.end(), '\r');
    const auto lfs = std::count(text.begin(), text.end(), '\n');
    if (crs == lfs)
        return;
    ReplaceAllInPlace(text, kCrLf, kLineEndMarker);
    ReplaceAllInPlace(text, "\r", kLineEndMarker);
    ReplaceAllInPlace(text, "\n", kLineEndMarker);
    ReplaceAllInPlace(text, kLineEndMarker, kCrLf);
}

// The author often repeats the title as the article's first line.
void DropRepeatedTitle(std::string& text, std::string_view title)
{
    const std::size_t lineEnd = text.find(kCrLf);
    if (lineEnd == std::string::npos)
        return;
    const std::string firstLine = ToLowerAscii(Trim(std::string_view(text).substr(0, lineEnd)));
    if (firstLine != ToLowerAscii(Trim(title)))
        return;
    text = TrimLeft(std::string_view(text).substr(lineEnd + kCrLf.size()));
}

// Text wrapped by hand (short lines inside paragraphs) has its paragraphs'
// lines joined.
void JoinHardWrappedLines(std::string& text)
{
    const std::size_t blankLines = CountOccurrences(text, kBlankLine);
    if (blankLines < 3)
        return;
    const std::size_t otherLineEnds = CountOccurrences(ReplaceAll(text, kBlankLine, ""), kCrLf);
    if (otherLineEnds < text.size() / 100)
        return;
    ReplaceAllInPlace(text, kBlankLine, kLineEndMarker);
    ReplaceAllInPlace(text, kCrLf, " ");
    ReplaceAllInPlace(text, kLineEndMarker, kBlankLine);
}

void LineEndsToHtml(std::string& text)
{
    const std::size_t blankLine = text.find(kBlankLine);
    const bool hasParagraphs = blankLine != std::string::npos &&
                               static_cast<long long>(blankLine) <= static_cast<long long>(text.size()) - 30;
    ReplaceAllInPlace(text, kCrLf, hasParagraphs ? "<br>\r\n" : "<br><br>\r\n");
}

bool EndsAddress(unsigned char c)
{
    return c <= 32 || c >= 128 || c == '<' || c == ',';
}

// Every "http://" address becomes a marked link; the search goes on after
// the inserted anchor, so the marked copy is never linked again.
std::string LinkAddresses(std::string_view text)
{
    constexpr std::string_view kScheme = "http://";
    std::size_t hit = text.find(kScheme);
    if (hit == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t copied = 0;
    while (hit != std::string_view::npos) {
        std::size_t end = hit;
        while (end < text.size() && !EndsAddress(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string_view address = text.substr(hit, end - hit);
        out.append(text, copied, hit - copied);
        out += "<a href=\"";
        out += MarkExternalLink(address);
        out += "\">";
        out += address;
        out += "</a>";
        copied = end;
        hit = text.find(kScheme, end);
    }
    out.append(text, copied);
    return out;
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

std::string MakeArticlePage(const BuilderState& state, std::string_view articleText, std::string& entryName)
{
    std::string page(ArticlePageTemplate);
    ReplaceAllInPlace(page, "%%ADVERT%%", MakeAdvertBlock(state));

    const std::string title = TitleFromEntryName(entryName);
    entryName = title + ".html";
    ReplaceAllInPlace(page, "ARTICLETITLE", title);

    // Older articles written on Windows arrive in windows-1252; pages are UTF-8.
    std::string text = ToUtf8FromUtf8OrWindows1252(articleText);
    UnifyLineEnds(text);
    ReplaceAllInPlace(text, "\r\n \r\n", kBlankLine);
    ReplaceAllInPlace(text, "\r\n  \r\n", kBlankLine);
    text = TrimLeft(text);
    DropRepeatedTitle(text, title);
    JoinHardWrappedLines(text);
    LineEndsToHtml(text);
    text = Trim(LinkAddresses(text));

    ReplaceAllInPlace(page, "ARTICLETEXT", text);
    ReplaceAllInPlace(page, "REPLACEPACKAGENAME", state.ProductName);
    FillSiteLine(state, page);
    return page;
}
