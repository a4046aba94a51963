#pragma once
// A clock that stands still, so folder names and schedules are known.

#include "common/clock.h"

#include <cstdint>

namespace kv {

class FixedClock : public IClock {
public:
    std::int64_t Now() override { return now; }
    std::int64_t now = 1700000000; // 2023-11-14 22:13:20 UTC
};

} // namespace kv
