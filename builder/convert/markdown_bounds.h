#pragma once
// What a Markdown article may hold so that its conversion stays linear in
// time and bounded in memory. cmark is quadratic in the number of brackets
// of one paragraph (many "![" openers that never close), and its tree takes
// some twenty times the text; both are capped before cmark sees the text.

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

// True when a Markdown article of size bytes may be read at all; false after
// the size message, so that a huge file is refused before it is in memory.
bool CheckMarkdownSize(IMessenger& messenger, std::string_view fileName, std::uint64_t size);

// True when markdown stays within the limits above; false after one message
// naming fileName, the limit and, for the last two, the line.
bool CheckMarkdownBounds(IMessenger& messenger, std::string_view fileName, std::string_view markdown);

} // namespace kv
