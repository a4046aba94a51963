#include "common/own_executable.h"
#include "common/win32/wide_path.h"

#include <windows.h>

#include <vector>

namespace kv {

std::string OwnExecutablePath()
{
    // The length is not known beforehand: grow until the name fits.
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return {};
        if (n < name.size())
            return NarrowFromWide(std::wstring_view(name.data(), n));
        if (name.size() >= 32768)
            return {};
        name.resize(name.size() * 2);
    }
}

} // namespace kv
