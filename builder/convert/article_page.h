#pragma once
// A plain-text article turned into a complete page of the course.

#include <string>
#include <string_view>

namespace kv {

struct BuilderState;

// The page for text. entryName ends in a 4-character extension ("x.txt" or
// "Part 3.txt") and is replaced by the page's own name, the title plus
// ".html". Text that is not valid UTF-8 is read as windows-1252.
std::string MakeArticlePage(const BuilderState& state, std::string_view text, std::string& entryName);

// Upper-cases a to z at the start of the text and right after each space.
std::string CapitaliseWords(std::string_view text);

} // namespace kv
