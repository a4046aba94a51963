#include "common/windows_name.h"

#include "common/text_encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace kv {

namespace {

constexpr std::string_view kReservedCharacters = "\\/:*?\"<>|";

bool SameLetters(std::string_view text, std::string_view upper)
{
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The device a name stands for, in capitals ("NUL"), or "" when it names none.
std::string DeviceOf(std::string_view name)
{
    // The part before the first dot decides: "nul.txt" is NUL too, and so
    // is "nul .txt" (Windows drops the spaces before it looks).
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view device : kDevices)
        if (SameLetters(base, device))
            return std::string(device);
    // COM1 to COM9 and LPT1 to LPT9, and the superscript digits Windows
    // also takes (UTF-8 of ¹ ² ³).
    if (base.size() >= 4 && (SameLetters(base.substr(0, 3), "COM") || SameLetters(base.substr(0, 3), "LPT"))) {
        const std::string_view digit = base.substr(3);
        if ((digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
            digit == "\xC2\xB2" || digit == "\xC2\xB3") {
            std::string device(base);
            for (std::size_t i = 0; i < 3; ++i)
                device[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(device[i])));
            return device;
        }
    }
    return {};
}

// Upper case of one code point, for the scripts WindowsNameKey names.
std::uint32_t UpperOf(std::uint32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    // Latin Extended-A pairs its letters, upper case first: on even code
    // points in two runs, on odd ones in the two between.
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1) != 0)
        return c - 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1) == 0)
        return c - 1;
    return c;
}

void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

bool IsPlainWindowsName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
        return false;
    for (const char c : name)
        if (IsControl(static_cast<unsigned char>(c)) || kReservedCharacters.find(c) != std::string_view::npos)
            return false;
    return DeviceOf(name).empty();
}

std::string WhyNotWindowsName(std::string_view name)
{
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "it names a folder";
    for (const char c : name) {
        if (IsControl(static_cast<unsigned char>(c)))
            return "it holds a control character";
        if (kReservedCharacters.find(c) != std::string_view::npos) {
            std::string why = "it holds \"?\"";
            why[10] = c;
            return why;
        }
    }
    if (name.back() == '.')
        return "it ends in a dot, which Windows drops";
    if (name.back() == ' ')
        return "it ends in a space, which Windows drops";
    if (const std::string device = DeviceOf(name); !device.empty()) {
        std::string why = "\"";
        why.append(device);
        why.append("\" is the name of a device on Windows, with any extension");
        return why;
    }
    if (!IsValidUtf8(name))
        return "it is not UTF-8 text";
    return {};
}

std::string WindowsNameKey(std::string_view name)
{
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // Two- and three-byte letters are decoded; anything else is
        // compared byte for byte.
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < name.size() &&
            (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
            const std::uint32_t c = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
            AppendUtf8(key, UpperOf(c));
            i += 2;
            continue;
        }
        key += static_cast<char>(lead < 0x80 ? UpperOf(lead) : lead);
        ++i;
    }
    return key;
}

} // namespace kv
