/*
 * Marks external links and finds web addresses in running text by looking at the colon of each
 * "://" and the scheme just before it. FindWebAddress uses EndOfWebAddress for the far end, so a
 * caller can resume from the returned end without meeting the same address twice.
 */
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

namespace {

bool EndsWebAddress(unsigned char c)
{
    return c <= 32 || c >= 128 || c == '<' || c == ',';
}

} // namespace

WebAddress FindWebAddress(std::string_view text, std::size_t from)
{
    // Prose is full of "h" and nearly free of ":", so the search goes from
    // colon to colon.
    constexpr std::string_view kHttp = "http";
    constexpr std::string_view kHttps = "https";
    // Starting four characters past from keeps "http" from beginning before from and colon - 4
    // from wrapping below zero.
    for (std::size_t colon = text.find(':', from + kHttp.size()); colon != std::string_view::npos;
         colon = text.find(':', colon + 1)) {
        if (text.compare(colon, 3, "://") != 0)
            continue;
        std::size_t start = std::string_view::npos;
        // A colon at 4 with from at 0 has no room for "https"; without the bound, 4 - 5 would
        // wrap.
        if (colon >= from + kHttps.size() && text.compare(colon - kHttps.size(), kHttps.size(), kHttps) == 0)
            start = colon - kHttps.size();
        else if (text.compare(colon - kHttp.size(), kHttp.size(), kHttp) == 0)
            start = colon - kHttp.size();
        if (start != std::string_view::npos)
            return {start, EndOfWebAddress(text, start)};
    }
    return {};
}

std::size_t EndOfWebAddress(std::string_view text, std::size_t start)
{
    // start must be where an address begins, since a "://" is taken for granted.
    std::size_t end = text.find("://", start) + 3; // the scheme belongs to the address
    while (end < text.size() && !EndsWebAddress(static_cast<unsigned char>(text[end])))
        ++end;
    return end;
}

} // namespace kv
