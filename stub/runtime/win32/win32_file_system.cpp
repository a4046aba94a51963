#include "common/win32/windows_api.h"

#include "stub/runtime/win32/win32_file_system.h"

#include "common/win32/wide_path.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

// Calls fill with a buffer until what it gives fits; "" on failure.
template <typename Fill>
std::wstring GrowUntilItFits(Fill fill)
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
    return {};
}

} // namespace

std::optional<std::string> GetWindowsTempDirectory()
{
    const std::wstring temp =
        GrowUntilItFits([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); });
    if (temp.empty())
        return std::nullopt;
    // An 8.3 name (C:\Users\RUNNER~1) would show in every page address.
    std::wstring path = GrowUntilItFits(
        [&temp](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(temp.c_str(), buffer, size); });
    if (path.empty())
        path = temp; // it may not exist yet; the folder's creation says so
    std::replace(path.begin(), path.end(), L'\\', L'/');
    if (path.back() != L'/')
        path += L'/';
    std::string narrow = NarrowFromWide(path);
    if (narrow.empty())
        return std::nullopt;
    return narrow;
}

std::optional<std::string> Win32FileSystem::GetTempDirectory()
{
    return GetWindowsTempDirectory();
}

} // namespace kv
