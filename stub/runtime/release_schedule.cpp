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

} // namespace

std::int64_t DaysBetween(std::int64_t a, std::int64_t b)
{
    const std::int64_t difference = LocalMidnight(b) - LocalMidnight(a);
    // A clock set back before the acceptance date must not unlock every part.
    if (difference < 0)
        return 0;
    return (difference + kHalfDay) / kSecondsPerDay;
}

std::int64_t DaysToWait(std::int64_t k, std::int32_t days, std::int64_t elapsed)
{
    if (days < 1)
        return 0;
    const std::int64_t wait = static_cast<std::int64_t>(days) * (k - 1) - elapsed;
    return wait < 0 ? 0 : wait;
}

std::string AvailabilityText(std::int64_t wait)
{
    if (wait == 1)
        return "will be available tomorrow";
    return "will be available in " + std::to_string(wait) + " days time";
}

std::int64_t DaysUntilRelease(std::span<const PackageEntry> entries, std::string_view name, std::int32_t days,
                              std::int64_t acceptance, std::int64_t now)
{
    if (!IsCoursePart(name))
        return 0;
    const std::int64_t elapsed = DaysBetween(acceptance, now);
    std::int64_t wait = 0;
    std::int64_t k = 1;
    for (const auto& entry : entries) {
        if (!IsCoursePart(entry.name))
            continue;
        if (entry.name == name)
            wait = DaysToWait(k, days, elapsed);
        ++k;
    }
    return wait;
}

std::set<std::string> PartsToCome(std::span<const PackageEntry> entries, std::int32_t days, std::int64_t acceptance,
                                  std::int64_t now)
{
    const std::int64_t elapsed = DaysBetween(acceptance, now);
    std::set<std::string> waiting;
    std::int64_t k = 1;
    for (const auto& entry : entries) {
        if (!IsCoursePart(entry.name))
            continue;
        // A later place of the same name decides, either way.
        if (DaysToWait(k, days, elapsed) > 0)
            waiting.insert(entry.name);
        else
            waiting.erase(entry.name);
        ++k;
    }
    return waiting;
}

std::string MakeLockedPartPage(std::string_view courseTitle, std::string_view name, std::int64_t wait)
{
    const std::string course = EscapeHtmlText(courseTitle);
    return "<!DOCTYPE html>\r\n<HTML><HEAD>\r\n<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
           "<TITLE>" + course + "</TITLE></HEAD>\r\n"
           "<BODY background=zvzbgimage.gif bgColor=#ffffff>\r\n"
           "<TABLE style=\"BORDER-COLLAPSE: collapse\" border=1 cellSpacing=1 borderColor=#111111 width=700 "
           "bgColor=#ffffff align=center>\r\n"
           "  <TBODY><TR><TD align=middle>\r\n"
           "    <P align=center><BR><STRONG><FONT size=6 face=Verdana>" + course + "<BR></FONT></STRONG></P>\r\n"
           "    <P align=center><BR><FONT size=2 face=Verdana>" + EscapeHtmlText(GetBaseNameOfPath(name)) + " " +
           AvailabilityText(wait) + "</FONT></P>\r\n"
           "    <P align=center><FONT size=2 face=Verdana><BR><A style=\"COLOR: #0000ff\" href=\"" +
           LinkTarget(kContentsPageName) + "\">Home</A></FONT></P>\r\n"
           "    <BR></TD></TR></TBODY></TABLE></BODY></HTML>\r\n";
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
        const std::int64_t wait = DaysToWait(k, days, elapsed);
        const std::string title = EscapeHtmlText(GetBaseNameOfPath(entry.name));
        if (wait == 0) {
            list += "<a href='" + LinkTarget(entry.name) + "' style='color:#0000ff'>" + title +
                    "</a><BR><BR>";
        } else {
            list += "<font style='color:#808080'>" + title + "</font> - " + AvailabilityText(wait) + "<BR><BR>";
        }
        ++k;
    }
    return list;
}

} // namespace kv
