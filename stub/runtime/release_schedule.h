#pragma once
// The contents list: course parts, released one at a time from the day of
// acceptance, each a fixed number of days after the one before.

#include "common/package_table.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// Calendar days, local time, from the date of a to the date of b (seconds
// since 1970). Daylight-saving days of 23 or 25 hours count as one day. A
// date of b earlier than that of a counts as day 0.
std::int64_t DaysBetween(std::int64_t a, std::int64_t b);

// True for the names listed on the contents page: everything but the three
// index pages, "help.html" in any case, pictures and the files pages use
// (StoredKind::Picture and StoredKind::Asset).
bool IsCoursePart(std::string_view name);

// The list of course parts in directory order, one row per part; "" when
// there is none. days: days between parts (0 releases everything at once);
// acceptance, now: seconds since 1970.
std::string BuildProductList(std::span<const PackageEntry> entries, std::int32_t days,
                             std::int64_t acceptance, std::int64_t now);

} // namespace kv
