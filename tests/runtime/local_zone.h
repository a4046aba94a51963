#pragma once
// Runs a test in a time zone with daylight saving time and restores the
// caller's zone afterwards.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kv {

class LocalZone {
public:
    // Central European rules, spelled out so no zone database is needed:
    // summer time from the last Sunday of March to the last Sunday of October.
    explicit LocalZone(const char* zone = "CET-1CEST,M3.5.0,M10.5.0/3")
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<std::string> m_old;
};

// Seconds since 1970 of a local wall-clock time.
inline std::int64_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

} // namespace kv
