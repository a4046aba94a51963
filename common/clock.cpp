#include "clock.h"

#include <ctime>

std::int64_t SystemClock::Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}
