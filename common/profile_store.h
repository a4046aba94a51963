#pragma once
// The per-user store: integers and strings by section and key, a default
// given on read. The programs back it with QSettings (organisation
// "Kestravale", application = the program's title); tests with a map.

#include <cstdint>
#include <string>

namespace kv {

class IProfileStore {
public:
    virtual ~IProfileStore() = default;

    virtual std::int64_t GetProfileInt(const std::string& section, const std::string& key,
                                       std::int64_t defaultValue) = 0;
    // False when the value could not be stored.
    virtual bool WriteProfileInt(const std::string& section, const std::string& key,
                                 std::int64_t value) = 0;

    virtual std::string GetProfileString(const std::string& section, const std::string& key,
                                         const std::string& defaultValue) = 0;
    virtual bool WriteProfileString(const std::string& section, const std::string& key,
                                    const std::string& value) = 0;
};

} // namespace kv
