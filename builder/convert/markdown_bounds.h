#pragma once
// What a Markdown article may hold so that its conversion stays linear in
// time and bounded in memory. cmark-gfm is quadratic in the number of
// brackets of one paragraph (many "![" openers that never close), in the
// lines above a table's delimiter row within one paragraph, and a table
// fills short rows up to its header's width; its tree takes some twenty times
// the text, and hundreds of bytes per table cell. All of these are capped before cmark-gfm sees the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;

inline constexpr std::size_t kMaxMarkdownBytes = 2 * 1024 * 1024;
// Brackets ("[") in one paragraph: a run of lines up to a blank line, a list
// item or a heading. An article's paragraphs hold a handful.
inline constexpr std::size_t kMaxMarkdownBracketsPerParagraph = 1000;
// Quote markers (">") at the start of one line.
inline constexpr std::size_t kMaxMarkdownQuoteDepth = 32;
// Columns of one table: wider than any page can show.
inline constexpr std::size_t kMaxMarkdownTableColumns = 128;
// Cells of an article's tables, each row counting as many as its table's
// header: cmark-gfm fills short rows up to it (so a header of many columns
// over short rows would multiply the text), and each cell takes some 500
// bytes of its tree.
inline constexpr std::size_t kMaxMarkdownTableCells = 200000;
// A line that may be a table's delimiter row ("|---|:--:|") makes cmark-gfm
// read all of its paragraph again, lines times bytes; the sum of that over
// an article. A table after a blank line costs the length of its header.
inline constexpr std::uint64_t kMaxMarkdownTableHeaderWork = std::uint64_t{1} << 30;
// Footnote marks ("[^"): each reference writes a link back beside its note.
inline constexpr std::size_t kMaxMarkdownFootnoteMarks = 2000;

// True when a Markdown article of size bytes may be read at all; false after
// the size message, so that a huge file is refused before it is in memory.
bool CheckMarkdownSize(IMessenger& messenger, std::string_view fileName, std::uint64_t size);

// True when markdown stays within the limits above; false after one message
// naming fileName, the limit and, but for the size, the line.
bool CheckMarkdownBounds(IMessenger& messenger, std::string_view fileName, std::string_view markdown);

} // namespace kv
