/*
 * Reads the system time afresh on each call, in whole seconds.
 */
#include "clock.h"

#include <ctime>

namespace kv {

std::int64_t SystemClock::Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace kv
