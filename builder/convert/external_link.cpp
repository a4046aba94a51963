#include "builder/convert/external_link.h"

namespace kv {

std::string MarkExternalLink(std::string_view link)
{
    std::string marked;
    if (link.starts_with(kHttpsScheme)) {
        marked.reserve(kHttpsLinkMarker.size() + link.size());
        marked.append(kHttpsLinkMarker).append(link.substr(kHttpsScheme.size()));
    } else if (link.starts_with(kHttpScheme)) {
        marked.reserve(kHttpLinkMarker.size() + link.size());
        marked.append(kHttpLinkMarker).append(link.substr(kHttpScheme.size()));
    } else {
        marked.reserve(kHttpLinkMarker.size() + link.size());
        marked.append(kHttpLinkMarker).append(link);
    }
    return marked;
}

} // namespace kv
