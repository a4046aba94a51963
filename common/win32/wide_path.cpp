/*
 * Converts between UTF-8 and UTF-16 in two calls each: the first asks for the length, the second
 * fills a string of that size. Malformed input fails instead of being replaced. WideFromNarrow
 * tells failure (nullopt) from empty text, while NarrowFromWide returns "" for both.
 */
#include "common/win32/wide_path.h"

#include <windows.h>

#include <limits>

namespace kv {

std::optional<std::wstring> WideFromNarrow(std::string_view text)
{
    // MultiByteToWideChar fails on a length of 0, so empty text is answered here as a success.
    if (text.empty())
        return std::wstring();
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const int inLength = static_cast<int>(text.size());
    // With an explicit length no closing NUL is counted: the two bytes of "é" give n = 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inLength, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inLength, wide.data(), n) != n)
        return std::nullopt;
    return wide;
}

std::string NarrowFromWide(std::wstring_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int inLength = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), inLength, nullptr, 0,
                                        nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(n), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), inLength, narrow.data(), n, nullptr,
                              nullptr) != n)
        return {};
    return narrow;
}

} // namespace kv
