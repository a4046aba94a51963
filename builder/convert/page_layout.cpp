#include "builder/convert/page_layout.h"

namespace kv {

std::string_view LayoutName(PageLayout layout)
{
    return layout == PageLayout::Modern ? kModernLayoutName : kClassicLayoutName;
}

std::optional<PageLayout> ParseLayoutName(std::string_view name)
{
    if (name == kClassicLayoutName)
        return PageLayout::Classic;
    if (name == kModernLayoutName)
        return PageLayout::Modern;
    return std::nullopt;
}

PageLayout LayoutOfContentsPage(std::string_view page)
{
    // The marker stands in the head, before anything an author wrote.
    return page.substr(0, 4096).find(kModernLayoutMarker) != std::string_view::npos ? PageLayout::Modern
                                                                                     : PageLayout::Classic;
}

} // namespace kv
