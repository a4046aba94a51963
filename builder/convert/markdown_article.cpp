#include "builder/convert/markdown_article.h"

#include "builder/convert/article_page.h"
#include "builder/convert/external_link.h"
#include "builder/convert/markdown_bounds.h"
#include "builder/convert/media_markup.h"
#include "builder/convert/modern_templates.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/page_templates.h"
#include "common/text_encoding.h"
#include "common/text_ops.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

namespace {

// cmark's safe default: raw HTML is left out and dangerous link targets are
// emptied. A Markdown file is often written for elsewhere (a README, notes),
// and raw HTML could bring scripts, frames and forms into the viewer, and web
// links that are not marked and so would open inside the course window. An
// author who needs HTML writes an ".htm" page, which is stored as it is.
// Strikethrough takes "~~" only: a single "~" is how prose writes
// "about", and "~5 to ~10 minutes" must not lose its line.
constexpr int kCmarkOptions =
    CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_FOOTNOTES | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE;

// GitHub's extras that authors write today. Not "autolink": written-out
// addresses are linked by LinkWrittenAddresses, by the text articles' rule,
// and not "tagfilter": raw HTML never reaches the page anyway.
constexpr const char* kExtensions[] = {"table", "tasklist", "strikethrough"};

// The text slot of the article template holds inline text inside a font
// paragraph; Markdown gives blocks (headings, lists, paragraphs), which a
// paragraph cannot hold, so the slot becomes a block of the same font.
constexpr std::string_view kTextParagraph = "<P><FONT size=2 face=Verdana>ARTICLETEXT</FONT></P>";
constexpr std::string_view kTextBlock = "<DIV style=\"font-family: Verdana; font-size: small\">ARTICLETEXT</DIV>";

struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using NodePtr = std::unique_ptr<cmark_node, NodeFree>;

struct ParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
using ParserPtr = std::unique_ptr<cmark_parser, ParserFree>;

struct IterFree {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};
using IterPtr = std::unique_ptr<cmark_iter, IterFree>;

// What a reader sees of a node's inline content, soft line breaks as spaces.
std::string PlainText(cmark_node* node)
{
    std::string text;
    IterPtr iter(cmark_iter_new(node));
    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node* current = cmark_iter_get_node(iter.get());
        switch (cmark_node_get_type(current)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
            text += cmark_node_get_literal(current);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += ' ';
            break;
        default:
            break;
        }
    }
    return text;
}

// Authors often start with the title as a heading; the page shows it already.
void DropRepeatedTitle(cmark_node* document, std::string_view title)
{
    cmark_node* first = cmark_node_first_child(document);
    if (first == nullptr)
        return;
    const cmark_node_type type = cmark_node_get_type(first);
    if (type != CMARK_NODE_HEADING && type != CMARK_NODE_PARAGRAPH)
        return;
    if (ToLowerAscii(Trim(PlainText(first))) != ToLowerAscii(Trim(title)))
        return;
    cmark_node_unlink(first);
    cmark_node_free(first);
}

cmark_node* NewText(std::string_view text)
{
    cmark_node* node = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(node, std::string(text).c_str());
    return node;
}

// Text nodes outside links and pictures: where a written-out address becomes
// a link of its own.
std::vector<cmark_node*> LinkableTexts(cmark_node* document)
{
    std::vector<cmark_node*> texts;
    int insideLink = 0;
    IterPtr iter(cmark_iter_new(document));
    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        cmark_node* current = cmark_iter_get_node(iter.get());
        const cmark_node_type type = cmark_node_get_type(current);
        if (type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE)
            insideLink += event == CMARK_EVENT_ENTER ? 1 : -1;
        else if (type == CMARK_NODE_TEXT && insideLink == 0)
            texts.push_back(current);
    }
    return texts;
}

// A node put before sibling, or freed when sibling's parent may not hold it.
bool InsertBefore(cmark_node* sibling, cmark_node* node)
{
    if (cmark_node_insert_before(sibling, node))
        return true;
    cmark_node_free(node);
    return false;
}

// CommonMark links only "<http://...>"; text articles link every address
// written out, and so do these pages.
void LinkWrittenAddresses(cmark_node* document)
{
    for (cmark_node* node : LinkableTexts(document)) {
        const std::string text = cmark_node_get_literal(node);
        std::size_t done = 0;
        for (WebAddress address = FindWebAddress(text, 0); address.start != std::string_view::npos;
             address = FindWebAddress(text, address.end)) {
            const std::string url = text.substr(address.start, address.end - address.start);
            cmark_node* link = cmark_node_new(CMARK_NODE_LINK);
            cmark_node_set_url(link, url.c_str());
            cmark_node_append_child(link, NewText(url));
            if (address.start > done &&
                !InsertBefore(node, NewText(std::string_view(text).substr(done, address.start - done)))) {
                cmark_node_free(link);
                break;
            }
            done = address.start;
            if (!InsertBefore(node, link))
                break;
            done = address.end;
        }
        if (done == 0)
            continue;
        if (done < text.size()) {
            cmark_node_set_literal(node, text.c_str() + done);
        } else {
            cmark_node_unlink(node);
            cmark_node_free(node);
        }
    }
}

// Every web link goes to the reader's own browser, as in text articles;
// links to the course's own files and other schemes stay as written.
void MarkWebLinks(cmark_node* document)
{
    IterPtr iter(cmark_iter_new(document));
    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        cmark_node* current = cmark_iter_get_node(iter.get());
        if (event != CMARK_EVENT_ENTER || cmark_node_get_type(current) != CMARK_NODE_LINK)
            continue;
        std::string url = cmark_node_get_url(current);
        const std::size_t schemeEnd = url.find("://");
        if (schemeEnd == std::string::npos)
            continue;
        const std::string scheme = ToLowerAscii(std::string_view(url).substr(0, schemeEnd));
        if (scheme != "http" && scheme != "https")
            continue;
        url.replace(0, schemeEnd, scheme);
        cmark_node_set_url(current, MarkWrittenAddress(url).c_str());
    }
}

// Raw HTML is rendered as cmark's "raw HTML omitted" comment, but for
// players of stored media, which become custom nodes holding our own markup
// (cmark writes those as they are).
void KeepStoredMedia(cmark_node* document, std::span<const std::string> storedNames)
{
    std::vector<cmark_node*> html;
    IterPtr iter(cmark_iter_new(document));
    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        cmark_node* current = cmark_iter_get_node(iter.get());
        const cmark_node_type type = cmark_node_get_type(current);
        if (event == CMARK_EVENT_ENTER && (type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE))
            html.push_back(current);
    }
    iter.reset();
    for (cmark_node* node : html) {
        const char* literal = cmark_node_get_literal(node);
        const std::optional<std::string> markup = SafeMediaMarkup(literal != nullptr ? literal : "", storedNames);
        if (!markup)
            continue;
        const bool block = cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK;
        cmark_node* media = cmark_node_new(block ? CMARK_NODE_CUSTOM_BLOCK : CMARK_NODE_CUSTOM_INLINE);
        cmark_node_set_on_enter(media, markup->c_str());
        cmark_node_set_on_exit(media, "");
        // A table cell takes no node of ours: there the player stays out.
        if (!cmark_node_insert_before(node, media)) {
            cmark_node_free(media);
            continue;
        }
        cmark_node_unlink(node);
        cmark_node_free(node);
    }
}

// cmark ends lines with LF; the pages end theirs with CR LF.
std::string WithCrLf(std::string_view html)
{
    std::string out;
    out.reserve(html.size() + html.size() / 16);
    for (char c : TrimRight(html)) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Each block finds its own direction, so a Hebrew paragraph reads right to
// left beside an English one. cmark writes these tags only for its own
// blocks: raw HTML is left out and text has "<" escaped.
void WithDirectionPerBlock(std::string& html)
{
    for (std::string_view tag : {"p", "li", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote"}) {
        const std::string open = "<" + std::string(tag) + ">";
        ReplaceAllInPlace(html, open, "<" + std::string(tag) + " dir=\"auto\">");
    }
}

// For the modern stylesheet: a wide table scrolls inside its own box, so the
// page itself never scrolls sideways on a narrow screen, and a task stands
// without a bullet. cmark writes these tags only for tables and task items:
// text has "<" escaped and raw HTML is left out.
void WithModernHooks(std::string& html)
{
    ReplaceAllInPlace(html, "<table>", "<div class=\"table-scroll\"><table>");
    ReplaceAllInPlace(html, "</table>", "</table></div>");
    ReplaceAllInPlace(html, "<li dir=\"auto\"><input type=\"checkbox\"",
                      "<li class=\"task\" dir=\"auto\"><input type=\"checkbox\"");
}

ParserPtr NewParser()
{
    cmark_gfm_core_extensions_ensure_registered();
    ParserPtr parser(cmark_parser_new(kCmarkOptions));
    for (const char* name : kExtensions) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    return parser;
}

std::string RenderHtml(cmark_parser* parser, cmark_node* document)
{
    char* rendered = cmark_render_html(document, kCmarkOptions, cmark_parser_get_syntax_extensions(parser));
    std::string html = WithCrLf(rendered);
    cmark_get_default_mem_allocator()->free(rendered);
    return html;
}

} // namespace

std::optional<std::string> MakeMarkdownArticlePage(IMessenger& messenger, const BuilderState& state,
                                                   std::string_view markdown, std::string& entryName,
                                                   std::span<const std::string> storedNames)
{
    if (!CheckMarkdownBounds(messenger, entryName, markdown))
        return std::nullopt;
    const std::string title = ArticleTitleFromName(entryName);
    entryName = title + ".html";

    const std::string text = ToUtf8FromUtf8OrWindows1252(markdown);
    const ParserPtr parser = NewParser();
    cmark_parser_feed(parser.get(), text.data(), text.size());
    NodePtr document(cmark_parser_finish(parser.get()));
    DropRepeatedTitle(document.get(), title);
    // An address may stand in several text nodes (cmark splits at "_", "*"
    // and the like when they end up as plain text).
    cmark_consolidate_text_nodes(document.get());
    LinkWrittenAddresses(document.get());
    MarkWebLinks(document.get());
    KeepStoredMedia(document.get(), storedNames);
    std::string body = RenderHtml(parser.get(), document.get());

    if (state.Layout == PageLayout::Modern) {
        WithDirectionPerBlock(body);
        WithModernHooks(body);
        return FillArticlePage(state, kModernArticlePageTemplate, title, body);
    }
    const std::string pageTemplate = ReplaceAll(kArticlePageTemplate, kTextParagraph, kTextBlock);
    return FillArticlePage(state, pageTemplate, title, body);
}

} // namespace kv
