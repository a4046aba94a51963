#include "common/page_charset.h"

#include "common/text_encoding.h"
#include "common/text_ops.h"

#include <algorithm>
#include <cctype>

namespace kv {

namespace {

constexpr std::size_t kMaxLabelBytes = 40;

bool IsLabelChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
}

// Where name starts in text at or after from, in any case; npos if nowhere.
std::size_t FindIgnoringCase(std::string_view text, std::string_view name, std::size_t from)
{
    const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                                name.begin(), name.end(), [](char a, char b) {
                                    return std::tolower(static_cast<unsigned char>(a)) ==
                                           std::tolower(static_cast<unsigned char>(b));
                                });
    return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

// The label after "charset" in one meta tag ("charset=x", "charset = 'x'",
// a content attribute's "...; charset=x"); empty when there is none. Only
// plain label characters are taken, so nothing else reaches the header.
std::string LabelIn(std::string_view tag)
{
    for (std::size_t at = FindIgnoringCase(tag, "charset", 0); at != std::string_view::npos;
         at = FindIgnoringCase(tag, "charset", at + 1)) {
        std::size_t i = at + 7;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '"' || tag[i] == '\''))
            ++i;
        std::size_t end = i;
        while (end < tag.size() && IsLabelChar(tag[end]))
            ++end;
        if (end > i && end - i <= kMaxLabelBytes)
            return ToLowerAscii(tag.substr(i, end - i));
    }
    return {};
}

} // namespace

std::string PageCharset(std::string_view page)
{
    if (page.starts_with("\xEF\xBB\xBF") || page.starts_with("\xFE\xFF") || page.starts_with("\xFF\xFE"))
        return {};
    // A declaration counts in the head only: the meta tags before the body.
    const std::size_t body = FindIgnoringCase(page, "<body", 0);
    const std::string_view head = page.substr(0, body);
    for (std::size_t at = FindIgnoringCase(head, "<meta", 0); at != std::string_view::npos;
         at = FindIgnoringCase(head, "<meta", at + 5)) {
        const std::size_t close = head.find('>', at);
        const std::string label = LabelIn(head.substr(at, close == std::string_view::npos ? close : close - at));
        if (!label.empty())
            return label;
    }
    const bool ascii = std::all_of(page.begin(), page.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && IsValidUtf8(page))
        return "utf-8";
    return {};
}

} // namespace kv
