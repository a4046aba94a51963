#include "stub/desktop/win32/shell_browser_opener.h"

#include "common/win32/wide_path.h"
#include "common/win32/windows_api.h"

#include <shellapi.h>

#include <cstdint>
#include <optional>

namespace kv {

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A drive path ("C:\...") or a share ("\\server\...").
bool IsAbsolute(const std::wstring& path)
{
    if (path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && IsSeparator(path[2]))
        return true;
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

} // namespace

bool ShellExecuteOpen(const std::wstring& file)
{
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success; the type is only for old programs.
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

bool ShellBrowserOpener::OpenPage(const std::string& path)
{
    const std::optional<std::wstring> wide = WideFromNarrow(path);
    if (!wide || wide->find(L'\0') != std::wstring::npos || !IsAbsolute(*wide) || !m_open)
        return false;
    return m_open(*wide);
}

} // namespace kv
