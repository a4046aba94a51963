#pragma once
// The modern layout's pages: the same placeholders as the classic templates
// (page_templates.h) in one fluid column, light and dark, with a print style.
// "%%PAGETITLE%%" is the head's title, filled with escaped text. The pages
// read the contents list the viewer writes into the contents page: its rows
// gain their release date, parts already opened are marked as read, and
// each article links to the released parts before and after it.

#include <string_view>

namespace kv {

extern const std::string_view kModernArticlePageTemplate;
extern const std::string_view kModernContentsPageTemplate;
extern const std::string_view kModernHelpPageTemplate;

// The site line under the course name; "IPB_REPLACE_BRNAME" and
// "IPB_REPLACE_BRLINK" as in the classic fragment.
extern const std::string_view kModernSiteLineFragment;

inline constexpr std::string_view kPageTitleSlot = "%%PAGETITLE%%";
// Between a part's title and the course's in the head's title.
inline constexpr std::string_view kTitleSeparator = " \xE2\x80\x93 ";

} // namespace kv
