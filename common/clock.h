#pragma once
// The current time, so that schedules and names built from it are testable.

#include <cstdint>
#include <ctime>

namespace kv {

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t Now() = 0;
};

// The machine's clock.
class SystemClock final : public IClock {
public:
    std::int64_t Now() override;
};

// The local calendar date and time of t (seconds since 1970) in the
// system's time zone; false when the system cannot convert it.
bool ToLocalCalendarTime(std::int64_t t, std::tm& out);

} // namespace kv
