#include "common/owned_fd.h"

#include "common/win32/windows_api.h"

namespace kv {

bool OwnedFd::Valid() const
{
    // Some calls fail with INVALID_HANDLE_VALUE, others with NULL.
    return m_fd != INVALID_HANDLE_VALUE && m_fd != nullptr;
}

bool OwnedFd::Close()
{
    const bool valid = Valid();
    const HANDLE handle = Release();
    return !valid || ::CloseHandle(handle) != 0;
}

} // namespace kv
