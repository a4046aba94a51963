#include "common/windows_name.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kv {

namespace {

bool SameLetters(std::string_view text, std::string_view upper)
{
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

bool IsDeviceName(std::string_view name)
{
    // The part before the first dot decides: "nul.txt" is NUL too.
    const std::string_view base = name.substr(0, name.find('.'));
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view device : kDevices)
        if (SameLetters(base, device))
            return true;
    // COM1 to COM9 and LPT1 to LPT9, and the superscript digits Windows
    // also takes (UTF-8 of ¹ ² ³).
    if (base.size() >= 4 && (SameLetters(base.substr(0, 3), "COM") || SameLetters(base.substr(0, 3), "LPT"))) {
        const std::string_view digit = base.substr(3);
        if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9')
            return true;
        if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3")
            return true;
    }
    return false;
}

} // namespace

bool IsPlainWindowsName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
        return false;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return false;
    }
    return !IsDeviceName(name);
}

} // namespace kv
