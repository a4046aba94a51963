#pragma once
// The two layouts of the pages the builder writes. Classic is the pages as
// they always were, byte for byte; modern is one fluid column for today's
// screens, light and dark. Chosen per build and remembered with the
// builder's own settings, never in a course folder's settings file, whose
// format earlier versions read.

#include "common/package_contract.h"

#include <optional>
#include <string_view>

namespace kv {

enum class PageLayout {
    Classic,
    Modern,
};

inline constexpr std::string_view kClassicLayoutName = "classic";
inline constexpr std::string_view kModernLayoutName = "modern";

// Where the builder's own settings keep the choice.
inline constexpr std::string_view kLayoutSection = "LU";
inline constexpr std::string_view kLayoutKey = "PageLayout";

// Every modern page says so in its head (kModernLayoutMarker, common/
// package_contract.h); inspect and a package's --info read it in the
// contents page.

// The author's own style sheet, linked from every page the builder makes
// when the course folder holds it.
inline constexpr std::string_view kCourseStyleName = "course.css";

std::string_view LayoutName(PageLayout layout);
// "classic" or "modern", in small letters; nullopt for anything else.
std::optional<PageLayout> ParseLayoutName(std::string_view name);

// Which layout a contents page was written in.
PageLayout LayoutOfContentsPage(std::string_view page);

} // namespace kv
