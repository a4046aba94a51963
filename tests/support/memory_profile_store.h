/*
 * Keeps profile values in a map keyed by section and key, so tests can fill or inspect it
 * directly. Integers and strings share that map, and each read checks that the stored type is the
 * one asked for.
 */
#pragma once
// A per-user store held in memory, for tests.

#include "common/profile_store.h"

#include <map>
#include <string>
#include <utility>
#include <variant>

namespace kv {

class MemoryProfileStore : public IProfileStore {
public:
    using Value = std::variant<std::int64_t, std::string>;

    std::int64_t GetProfileInt(const std::string& section, const std::string& key,
                               std::int64_t defaultValue) override
    {
        auto it = values.find({section, key});
        // A value of the other type counts as missing: reading a stored string as an integer gives
        // the default, with no conversion.
        if (it == values.end() || !std::holds_alternative<std::int64_t>(it->second))
            return defaultValue;
        return std::get<std::int64_t>(it->second);
    }
    bool WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value) override
    {
        if (failWrites)
            return false;
        // Replaces what the key held, even a string.
        values[{section, key}] = value;
        return true;
    }
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) override
    {
        auto it = values.find({section, key});
        if (it == values.end() || !std::holds_alternative<std::string>(it->second))
            return defaultValue;
        return std::get<std::string>(it->second);
    }
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value) override
    {
        if (failWrites)
            return false;
        values[{section, key}] = value;
        return true;
    }

    std::map<std::pair<std::string, std::string>, Value> values;
    // While set, writes return false and leave the map unchanged; reads still work.
    bool failWrites = false;
    int reads = 0;
};

} // namespace kv
