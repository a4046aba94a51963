#pragma once
// The built-in pages and the page background, constant data of the builder.
// Lines end in CR LF; the pages declare UTF-8.

#include "builder/convert/page_layout.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

struct BuilderState;

extern const std::string_view kArticlePageTemplate;
extern const std::string_view kContentsPageTemplate;
extern const std::string_view kHelpPageTemplate;

// The template of each built-in page in a layout.
std::string_view ArticlePageTemplate(PageLayout layout);
std::string_view ContentsPageTemplate(PageLayout layout);
std::string_view HelpPageTemplate(PageLayout layout);

// The head's title of a page: "%%PAGETITLE%%" becomes the escaped text
// (the modern templates hold it; the classic ones have none).
void FillPageTitle(std::string& page, std::string_view title);
// "part title – course title", the title of a part's page.
std::string PartPageTitle(std::string_view partTitle, std::string_view courseTitle);

// When state.LinkCourseStyle is set, the page links "course.css" at the end
// of its head, after the built-in style, so the author's rules win.
void LinkCourseStyleSheet(const BuilderState& state, std::string& page);

// The background every built-in page names: a 20 x 20 GIF89a of one-pixel
// stripes, #EFEFEF on even rows and #DEDEDE on odd ones.
inline constexpr std::size_t kBackgroundImageSize = 82;
extern const std::array<unsigned char, kBackgroundImageSize> kBackgroundImage;

} // namespace kv
