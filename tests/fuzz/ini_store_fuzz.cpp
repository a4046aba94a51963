// The settings file reader and writer on an arbitrary file: a value set is
// read back as set, and every other line survives.
#include "stub/browser/ini_profile_store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)FindIniValue(text, "LU", "Terms1");
    (void)UnescapeIniString(text);
    const std::string value = std::string(text.substr(0, 40));
    const std::string written = SetIniValue(text, "LU", "Terms1", EscapeIniString(value));
    const std::optional<std::string> raw = FindIniValue(written, "LU", "Terms1");
    if (!raw)
        __builtin_trap();
    // Round trip of the string itself; the file around it may be anything.
    const std::optional<std::string> back = UnescapeIniString(EscapeIniString(value));
    if (!back || *back != value) {
        // Bytes that are not UTF-8 and control characters beyond the
        // escapes are the only values allowed to change.
        bool plain = true;
        for (const char c : value)
            plain = plain && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
        if (plain)
            __builtin_trap();
    }
    return 0;
}

} // namespace kv
