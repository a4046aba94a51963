/*
 * Turns a title into a name without separators, control bytes or "..": a title free of them passes
 * unchanged, any other is percent-encoded byte by byte.
 */
#include "common/profile_file_name.h"

namespace kv {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsUnsafeTitle(std::string_view title)
{
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c == '/' || c == '\\' || IsControl(c))
            return true;
        if (c == '.' && i + 1 < title.size() && title[i + 1] == '.')
            return true;
    }
    return false;
}

} // namespace

std::string ProfileApplicationName(std::string_view title)
{
    if (!IsUnsafeTitle(title))
        return std::string(title);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    name.reserve(title.size() * 3);
    for (const char ch : title) {
        const auto c = static_cast<unsigned char>(ch);
        // Encoding each dot breaks up "..", and "%" is encoded so that it can't pass for an
        // escape: "a/../b" becomes "a%2F%2E%2E%2Fb".
        if (c == '/' || c == '\\' || c == '.' || c == '%' || IsControl(c)) {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 0x0F];
        } else {
            name += ch;
        }
    }
    return name;
}

} // namespace kv
