#pragma once
// The contents list: course parts, released one at a time from the day of
// acceptance, each a fixed number of days after the one before.

#include "common/course_part.h"
#include "common/package_table.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// Calendar days, local time, from the date of a to the date of b (seconds
// since 1970). Daylight-saving days of 23 or 25 hours count as one day. A
// date of b earlier than that of a counts as day 0.
std::int64_t DaysBetween(std::int64_t a, std::int64_t b);

// The names listed on the contents page are IsCoursePart's (common/course_part.h).

// The days a part still waits on a day elapsed days after acceptance: 0 once
// it is released. k: the part's place among the course parts, from 1.
std::int64_t DaysToWait(std::int64_t k, std::int32_t days, std::int64_t elapsed);

// What a part still to come says after its title, on the contents page and in
// its place: "will be available tomorrow" or "will be available in N days
// time" (wait >= 1).
std::string AvailabilityText(std::int64_t wait);

// The days the part called name still waits today; 0 when it is released or
// is no course part. A name given twice waits as long as its latest place,
// since its file is that of the later entry.
std::int64_t DaysUntilRelease(std::span<const PackageEntry> entries, std::string_view name, std::int32_t days,
                              std::int64_t acceptance, std::int64_t now);

// The names of the course parts that still wait on the day of now, each
// name as long as its latest place (DaysUntilRelease).
std::set<std::string> PartsToCome(std::span<const PackageEntry> entries, std::int32_t days, std::int64_t acceptance,
                                  std::int64_t now);

// What stands in place of a part not released today (wait >= 1), in the
// look of the course's own pages: the course title, "<part title> will be
// available ..." in the contents page's words, and a link to the contents
// page beside it.
std::string MakeLockedPartPage(std::string_view courseTitle, std::string_view name, std::int64_t wait);

// The list of course parts in directory order, one row per part; "" when
// there is none. days: days between parts (0 releases everything at once);
// acceptance, now: seconds since 1970.
std::string BuildProductList(std::span<const PackageEntry> entries, std::int32_t days,
                             std::int64_t acceptance, std::int64_t now);

} // namespace kv
