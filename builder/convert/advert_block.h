#pragma once
// The advert shown under every generated page and the site line under the
// course name. Only the visible (second) advert reaches a page.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

struct BuilderState;

// Replaces "%%WEBLINK%%" when both site name and site link are set; its
// "IPB_REPLACE_BRNAME" and "IPB_REPLACE_BRLINK" are filled afterwards.
extern const std::string_view kSiteLineFragment;

// Whether the author gave the visible advert a link: not empty, and more
// than a bare scheme ("http://", which the dialog starts with).
bool HasAdvertLink(const BuilderState& state);

// What the build says once when pages go without an advert.
extern const std::string_view kNoAdvertLink;

// The advert's HTML from AdvertTitle2, AdvertImagePath2, AdvertText2,
// AdvertLinkText2 and AdvertLink2, inserted unescaped; "" without an advert
// link, where every click on the advert would lead nowhere.
std::string MakeAdvertBlock(const BuilderState& state);

// Plain advert text (no "<") gets "<br>\r\n" for each line break of the
// first kind it holds (CR LF, else LF, else CR); HTML stays as it is.
void ConvertAdvertLineBreaks(BuilderState& state);

// What fills a page's site line, in order: "%%WEBLINK%%" becomes
// kSiteLineFragment with the site name and the marked site link when both are
// set, else nothing.
std::vector<std::pair<std::string_view, std::string>> SiteLineReplacements(const BuilderState& state);

// Fills the page's site line: "%%WEBLINK%%" becomes kSiteLineFragment with the
// site name and the marked site link when both are set, else nothing.
void FillSiteLine(const BuilderState& state, std::string& page);

} // namespace kv
