#pragma once
// A Markdown article (".md") turned into a page of the course: converted by
// cmark-gfm (CommonMark with GitHub's tables, task lists, "~~strikethrough~~"
// and "[^1]" footnotes) into the article template, with the title, advert block
// and site line of a text article. Web links and web addresses written out in
// the text are marked for the reader's own browser, as in text articles.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;
struct BuilderState;

// The page for markdown. entryName ("01_why_prune.md") is replaced by the
// page's own name, the title plus ".html" (ArticleTitleFromName). A first
// heading or paragraph that only repeats the title is left out, as a text
// article's first line is. Raw HTML is left out, and link targets that cmark
// counts as dangerous ("javascript:", "vbscript:", "file:", "data:" but for
// pictures) are emptied; players of media that storedNames holds are kept
// (SafeMediaMarkup). Text that is not valid UTF-8 is read as windows-1252.
// nullopt after the message of CheckMarkdownBounds, which names entryName.
std::optional<std::string> MakeMarkdownArticlePage(IMessenger& messenger, const BuilderState& state,
                                                   std::string_view markdown, std::string& entryName,
                                                   std::span<const std::string> storedNames = {});

} // namespace kv
