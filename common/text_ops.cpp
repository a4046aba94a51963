#include "text_ops.h"

#include <cstring>
#include <limits>

namespace kv {

std::size_t ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern would match at the same place for ever.
    if (from.empty())
        return 0;
    std::size_t count = 0;
    std::size_t hit = text.find(from);
    if (hit == std::string::npos)
        return 0;
    // Built aside and moved in at the end, so from and to may even be views into text. Replacing
    // "aa" by "b" in "aaa" gives "ba" and a count of 1.
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    while (hit != std::string::npos) {
        result.append(text, start, hit - start);
        result.append(to);
        start = hit + from.size();
        ++count;
        hit = text.find(from, start);
    }
    result.append(text, start, std::string::npos);
    text = std::move(result);
    return count;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result(text);
    ReplaceAllInPlace(result, from, to);
    return result;
}

std::size_t CountOccurrences(std::string_view text, std::string_view what)
{
    // Without this the search would never advance. Contains differs: it finds an empty string in
    // any text.
    if (what.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t hit = text.find(what); hit != std::string_view::npos;
         hit = text.find(what, hit + what.size()))
        ++count;
    return count;
}

std::size_t CountByte(std::string_view text, char c)
{
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const void* hit = std::memchr(at, c, static_cast<std::size_t>(end - at));
        if (hit == nullptr)
            break;
        ++count;
        at = static_cast<const char*>(hit) + 1;
    }
    return count;
}

bool Contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

bool IsAsciiSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string TrimLeft(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[i])))
        ++i;
    return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text)
{
    std::size_t n = text.size();
    while (n > 0 && IsAsciiSpace(static_cast<unsigned char>(text[n - 1])))
        --n;
    return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text)
{
    std::size_t i = 0;
    std::size_t n = text.size();
    while (i < n && IsAsciiSpace(static_cast<unsigned char>(text[i])))
        ++i;
    // Stopping at i rather than 0 makes text of white space alone come out empty, instead of
    // letting n - i wrap round.
    while (n > i && IsAsciiSpace(static_cast<unsigned char>(text[n - 1])))
        --n;
    return std::string(text.substr(i, n - i));
}

std::string ToLowerAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

long long ParseLeadingInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    // The clamp follows each digit, so value never exceeds 2147483647 before it is multiplied and
    // long long cannot overflow. "99999999999" gives 2147483647, and the remaining digits are
    // still consumed.
    constexpr long long kLimit = std::numeric_limits<int>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            value = kLimit; // saturate like a 32-bit conversion would clamp
    }
    return negative ? -value : value;
}

namespace {

// Looks at each input character once, so the "&" of an entity just added is not escaped again:
// "<&" becomes "&lt;&amp;". With quotes false both kinds of quote stay as they are, which suits
// text between tags but not attribute values.
std::string Escape(std::string_view text, bool quotes)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += quotes ? "&quot;" : "\""; break;
        case '\'': out += quotes ? "&#39;" : "'"; break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace

std::string EscapeHtmlText(std::string_view text) { return Escape(text, false); }

std::string EscapeHtmlAttribute(std::string_view text) { return Escape(text, true); }

std::string FormatMessageText(std::string_view format, std::string_view text)
{
    std::string message(format);
    if (const auto at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, text);
    return message;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Folding ASCII case never changes the length, so unequal sizes settle the answer.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Unsigned, so that bytes above 127 do not turn negative in the range tests.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        const auto lowerX = static_cast<unsigned char>(x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x);
        const auto lowerY = static_cast<unsigned char>(y >= 'A' && y <= 'Z' ? y + ('a' - 'A') : y);
        if (lowerX != lowerY)
            return false;
    }
    return true;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string DecodePercents(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

} // namespace kv
