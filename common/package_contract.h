#pragma once
// The names both programs agree on: entries of a package that carry a
// meaning, the tags the viewer fills in, and the marker that sends a link to
// the reader's own browser. The builder writes them, the viewer looks for
// them; this header is their one home.

#include "common/file_kind.h"

#include <string_view>

namespace kv {

// Entries with a meaning, compared exactly (case-sensitive).
inline constexpr std::string_view kFrontPageName = "PackageIndex1.html";    // shown first; never written by the builder
inline constexpr std::string_view kContentsPageName = "PackageIndex2.html"; // required
inline constexpr std::string_view kPlaceholderPageName = "PackageIndex3.html";
inline constexpr std::string_view kPlaceholderPageContent = "DummyFile";
inline constexpr std::string_view kHelpPageName = "help.html";
inline constexpr std::string_view kBackgroundImageName = "zvzbgimage.gif";

// Where the viewer puts the list of course parts into the contents page.
inline constexpr std::string_view kProductsTag = "REPLACEPRODUCTS";
// What the viewer replaces with the affiliate identifier in every page.
inline constexpr std::string_view kAffiliateTag = "AAAA";

// The builder puts a marker behind the scheme of every web link it writes;
// the viewer cancels navigation to such an address and hands the address,
// marker removed, to the reader's own browser.
inline constexpr std::string_view kHttpLinkMarker = "http://linkzxfrwpkf.";
inline constexpr std::string_view kHttpsLinkMarker = "https://linkzxfrwpkf.";

// Every page of the modern layout says so in its head; a contents page
// without it is of the classic layout.
inline constexpr std::string_view kModernLayoutMarker = "<meta name=\"generator\" content=\"Coursewright modern\">";
inline constexpr std::string_view kHttpScheme = "http://";
inline constexpr std::string_view kHttpsScheme = "https://";

} // namespace kv
