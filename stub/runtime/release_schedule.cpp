#include "stub/runtime/release_schedule.h"
#include "common/clock.h"
#include "common/package_contract.h"

#include "common/path_utils.h"
#include "common/text_ops.h"

#include <cstdio>
#include <ctime>

namespace kv {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kHalfDay = 43200;

// 00:00:00 local time on the local date of t; the system decides whether
// daylight saving time applies then.
std::int64_t LocalMidnight(std::int64_t t)
{
    std::tm date{};
    if (!ToLocalCalendarTime(t, date))
        return t;
    date.tm_hour = 0;
    date.tm_min = 0;
    date.tm_sec = 0;
    date.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&date));
}

// The link target of a part. The file lies beside the contents page under
// its own name, so the name goes in as written, with only the bytes that
// would end the attribute, start a query or fragment, read as an escape,
// make the name before them read as a scheme (":") or be dropped by the
// browser percent-encoded ("+" is an ordinary path byte).
std::string LinkTarget(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string target;
    target.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool edgeSpace = c == ' ' && (i == 0 || i + 1 == name.size());
        const bool encode = c < 0x20 || c == 0x7F || c >= 0x80 || edgeSpace || c == '\'' ||
                            c == '"' || c == '&' || c == '<' || c == '>' || c == '%' ||
                            c == '#' || c == '?' || c == '\\' || c == ':';
        if (encode) {
            target += '%';
            target += kHex[c >> 4];
            target += kHex[c & 0x0F];
        } else {
            target += static_cast<char>(c);
        }
    }
    return target;
}

// The title as the reader should see it, written as HTML text (it stands
// between tags, so quotes need nothing).
std::string TitleText(std::string_view title)
{
    std::string text;
    text.reserve(title.size());
    for (const char c : title) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        default: text += c; break;
        }
    }
    return text;
}

} // namespace

std::int64_t DaysBetween(std::int64_t a, std::int64_t b)
{
    const std::int64_t difference = LocalMidnight(b) - LocalMidnight(a);
    // A clock set back before the acceptance date must not unlock every part.
    if (difference < 0)
        return 0;
    return (difference + kHalfDay) / kSecondsPerDay;
}

bool IsCoursePart(std::string_view name)
{
    if (name == kFrontPageName || name == kContentsPageName || name == kPlaceholderPageName)
        return false;
    if (ToLowerAscii(name) == kHelpPageName)
        return false;
    const StoredKind kind = ClassifyStoredFile(name);
    return kind != StoredKind::Picture && kind != StoredKind::Asset;
}

std::string BuildProductList(std::span<const PackageEntry> entries, std::int32_t days,
                             std::int64_t acceptance, std::int64_t now)
{
    const std::int64_t elapsed = DaysBetween(acceptance, now);
    std::string list;
    std::int64_t k = 1;
    for (const auto& entry : entries) {
        if (!IsCoursePart(entry.name))
            continue;
        std::int64_t wait = 0;
        if (days >= 1) {
            wait = static_cast<std::int64_t>(days) * (k - 1) - elapsed;
            if (wait < 0)
                wait = 0;
        }
        const std::string title = TitleText(GetBaseNameOfPath(entry.name));
        if (wait == 0) {
            list += "<a href='" + LinkTarget(entry.name) + "' style='color:#0000ff'>" + title +
                    "</a><BR><BR>";
        } else if (wait == 1) {
            list += "<font style='color:#808080'>" + title +
                    "</font> - will be available tomorrow<BR><BR>";
        } else {
            list += "<font style='color:#808080'>" + title + "</font> - will be available in " +
                    std::to_string(wait) + " days time<BR><BR>";
        }
        ++k;
    }
    return list;
}

} // namespace kv
