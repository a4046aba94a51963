#include "common/owned_fd.h"

#include <unistd.h>

namespace kv {

bool OwnedFd::Valid() const
{
    return m_fd >= 0;
}

bool OwnedFd::Close()
{
    const int fd = Release();
    // Not retried on EINTR: on Linux the descriptor is gone either way.
    return fd < 0 || ::close(fd) == 0;
}

} // namespace kv
