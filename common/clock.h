#pragma once
// The current time, so that schedules and names built from it are testable.

#include <cstdint>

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

} // namespace kv
