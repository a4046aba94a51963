/*
 * Breaks a time_t count into local calendar fields; false means localtime_s refused it.
 */
#include "common/clock.h"

namespace kv {

bool ToLocalCalendarTime(std::int64_t t, std::tm& out)
{
    const std::time_t moment = static_cast<std::time_t>(t);
    return ::localtime_s(&out, &moment) == 0;
}

} // namespace kv
