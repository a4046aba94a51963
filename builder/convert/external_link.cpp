#include "builder/convert/external_link.h"

#include <cstring>

namespace kv {

std::string MarkExternalLink(std::string_view link)
{
    std::string marked;
    marked.reserve(kHttpsLinkMarker.size() + link.size());
    AppendExternalLink(marked, link);
    return marked;
}

void AppendExternalLink(std::string& out, std::string_view link)
{
    if (link.starts_with(kHttpsScheme))
        out.append(kHttpsLinkMarker).append(link.substr(kHttpsScheme.size()));
    else if (link.starts_with(kHttpScheme))
        out.append(kHttpLinkMarker).append(link.substr(kHttpScheme.size()));
    else
        out.append(kHttpLinkMarker).append(link);
}

std::string MarkWrittenAddress(std::string_view address)
{
    std::string marked;
    AppendWrittenAddress(marked, address);
    return marked;
}

void AppendWrittenAddress(std::string& out, std::string_view address)
{
    if (address.starts_with(kHttpLinkMarker) || address.starts_with(kHttpsLinkMarker))
        out.append(address);
    else
        AppendExternalLink(out, address);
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
    int balance[3] = {0, 0, 0}; // closing minus opening, per kind

    // The kind of bracket c is and +1 for an opening, -1 for a closing one;
    // -1 as the kind when it is none. A switch, not a search of a list: it
    // runs for every byte of every address.
    static int KindOf(char c, int& sign)
    {
        switch (c) {
        case '(': sign = 1; return 0;
        case '[': sign = 1; return 1;
        case '{': sign = 1; return 2;
        case ')': sign = -1; return 0;
        case ']': sign = -1; return 1;
        case '}': sign = -1; return 2;
        default: return -1;
        }
    }
    void Count(char c, int step)
    {
        int sign = 0;
        if (const int kind = KindOf(c, sign); kind >= 0)
            balance[kind] -= sign * step;
    }
    bool UnbalancedClosing(char c) const
    {
        int sign = 0;
        const int kind = KindOf(c, sign);
        return kind >= 0 && sign < 0 && balance[kind] > 0;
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
    // colon to colon, each found with memchr.
    constexpr std::size_t kHttp = 4;  // "http"
    constexpr std::size_t kHttps = 5; // "https"
    const char* const base = text.data();
    const std::size_t size = text.size();
    std::size_t colon = from + kHttp;
    while (colon < size) {
        const void* found = std::memchr(base + colon, ':', size - colon);
        if (found == nullptr)
            break;
        colon = static_cast<std::size_t>(static_cast<const char*>(found) - base);
        const std::size_t at = colon++;
        if (size - at < 3 || base[at + 1] != '/' || base[at + 2] != '/')
            continue;
        const char* scheme = base + at - kHttp;
        if (scheme[0] != 'h' || scheme[1] != 't' || scheme[2] != 't' || scheme[3] != 'p') {
            // "https": the "s" sits right before the colon.
            if (at < from + kHttps || base[at - 1] != 's')
                continue;
            scheme = base + at - kHttps;
            if (scheme[0] != 'h' || scheme[1] != 't' || scheme[2] != 't' || scheme[3] != 'p')
                continue;
        }
        const std::size_t start = static_cast<std::size_t>(scheme - base);
        const std::size_t end = EndOfWebAddress(text, start);
        if (end > at + 3)
            return {start, end};
    }
    return {};
}

std::size_t EndOfWebAddress(std::string_view text, std::size_t start)
{
    const std::size_t rest = text.find("://", start) + 3; // the scheme belongs to the address
    const char* const base = text.data();
    const std::size_t size = text.size();
    std::size_t end = rest;
    BracketCount brackets;
    bool inHost = true;
    while (end < size && !EndsWebAddress(static_cast<unsigned char>(base[end]))) {
        const char c = base[end];
        inHost = inHost && c != '/' && c != '?' && c != '#';
        brackets.Count(c, 1);
        ++end;
    }
    // A letter outside ASCII within the site's name would make the address
    // name another site: such an address is none.
    if (inHost && end < size && static_cast<unsigned char>(base[end]) >= 128 &&
        !IsPunctuationOrSpace(CodePointAt(text, end)))
        return rest;
    for (;;) {
        if (end == rest)
            return end;
        const char last = base[end - 1];
        if (!IsTrailingPunctuation(last) && !brackets.UnbalancedClosing(last))
            return end;
        brackets.Count(last, -1);
        --end;
    }
}

} // namespace kv
