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

std::string MarkWrittenAddress(std::string_view address)
{
    if (address.starts_with(kHttpLinkMarker) || address.starts_with(kHttpsLinkMarker))
        return std::string(address);
    return MarkExternalLink(address);
}

namespace {

bool EndsWebAddress(unsigned char c)
{
    return c <= 32 || c >= 128 || c == '<' || c == ',';
}

// What closes a sentence rather than an address, as for GitHub's links.
bool IsTrailingPunctuation(char c)
{
    return c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == '"' || c == '\'' || c == '*' ||
           c == '_' || c == '~';
}

// Brackets the address may hold in pairs ("Rose_(plant)"); a closing one
// without its partner belongs to the sentence around the address.
struct BracketCount {
    static constexpr std::string_view kOpening = "([{";
    static constexpr std::string_view kClosing = ")]}";
    int balance[3] = {0, 0, 0}; // closing minus opening, per kind

    void Count(char c, int step)
    {
        if (const std::size_t open = kOpening.find(c); open != std::string_view::npos)
            balance[open] -= step;
        else if (const std::size_t close = kClosing.find(c); close != std::string_view::npos)
            balance[close] += step;
    }
    bool UnbalancedClosing(char c) const
    {
        const std::size_t close = kClosing.find(c);
        return close != std::string_view::npos && balance[close] > 0;
    }
};

// The code point of the UTF-8 sequence at text[at] (a lead byte of 128 or
// more); 0 when it is not one.
char32_t CodePointAt(std::string_view text, std::size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || text.size() - at < static_cast<std::size_t>(length))
        return 0;
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return code;
}

// Quotes, dashes, spaces and other signs that close an address in prose
// ("“http://a.com”"), as opposed to letters of a name written in another
// script ("https://münchen.de").
bool IsPunctuationOrSpace(char32_t c)
{
    return (c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20);
}

} // namespace

WebAddress FindWebAddress(std::string_view text, std::size_t from)
{
    // Prose is full of "h" and nearly free of ":", so the search goes from
    // colon to colon.
    constexpr std::string_view kHttp = "http";
    constexpr std::string_view kHttps = "https";
    for (std::size_t colon = text.find(':', from + kHttp.size()); colon != std::string_view::npos;
         colon = text.find(':', colon + 1)) {
        if (text.compare(colon, 3, "://") != 0)
            continue;
        std::size_t start = std::string_view::npos;
        if (colon >= from + kHttps.size() && text.compare(colon - kHttps.size(), kHttps.size(), kHttps) == 0)
            start = colon - kHttps.size();
        else if (text.compare(colon - kHttp.size(), kHttp.size(), kHttp) == 0)
            start = colon - kHttp.size();
        if (start == std::string_view::npos)
            continue;
        const std::size_t end = EndOfWebAddress(text, start);
        if (end > colon + 3)
            return {start, end};
    }
    return {};
}

std::size_t EndOfWebAddress(std::string_view text, std::size_t start)
{
    const std::size_t rest = text.find("://", start) + 3; // the scheme belongs to the address
    std::size_t end = rest;
    BracketCount brackets;
    bool inHost = true;
    while (end < text.size() && !EndsWebAddress(static_cast<unsigned char>(text[end]))) {
        inHost = inHost && text[end] != '/' && text[end] != '?' && text[end] != '#';
        brackets.Count(text[end], 1);
        ++end;
    }
    // A letter outside ASCII within the site's name would make the address
    // name another site: such an address is none.
    if (inHost && end < text.size() && static_cast<unsigned char>(text[end]) >= 128 &&
        !IsPunctuationOrSpace(CodePointAt(text, end)))
        return rest;
    for (;;) {
        if (end == rest)
            return end;
        const char last = text[end - 1];
        if (!IsTrailingPunctuation(last) && !brackets.UnbalancedClosing(last))
            return end;
        brackets.Count(last, -1);
        --end;
    }
}

} // namespace kv
