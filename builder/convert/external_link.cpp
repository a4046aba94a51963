#include "builder/convert/external_link.h"

namespace kv {

std::string MarkExternalLink(std::string_view link)
{
    std::string marked;
    if (link.starts_with("https://")) {
        marked.reserve(kExternalLinkMarkerHttps.size() + link.size());
        marked.append(kExternalLinkMarkerHttps).append(link.substr(8));
    } else if (link.starts_with("http://")) {
        marked.reserve(kExternalLinkMarkerHttp.size() + link.size());
        marked.append(kExternalLinkMarkerHttp).append(link.substr(7));
    } else {
        marked.reserve(kExternalLinkMarkerHttp.size() + link.size());
        marked.append(kExternalLinkMarkerHttp).append(link);
    }
    return marked;
}

} // namespace kv
