#pragma once
// A plain-text article turned into a complete page of the course.

#include <string>
#include <string_view>

namespace kv {

struct BuilderState;

// The page for text. entryName ("x.txt" or "Part 3.txt") is replaced by the
// page's own name, the title plus ".html". Text that is not valid UTF-8 is
// read as windows-1252.
std::string MakeArticlePage(const BuilderState& state, std::string_view text, std::string& entryName);

// An article's title from its file name: the extension dropped, a leading
// number with its separators dropped ("01_why_prune.txt" gives "Why Prune";
// "2nd_step.txt" keeps "2nd Step"), "_" and "-" as spaces, words capitalised.
std::string ArticleTitleFromName(std::string_view entryName);

// The article page around a body that is HTML already, filled in the order
// of MakeArticlePage: advert block, title, body, course name, site line.
// pageTemplate is kArticlePageTemplate or a variant of it.
std::string FillArticlePage(const BuilderState& state, std::string_view pageTemplate, std::string_view title,
                            std::string_view body);

// Upper-cases a to z at the start of the text and right after each space.
std::string CapitaliseWords(std::string_view text);

} // namespace kv
