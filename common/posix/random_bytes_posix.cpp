#include "common/random_bytes.h"

#include <cerrno>
#include <cstddef>
#include <sys/random.h>
#include <sys/types.h>

namespace kv {

bool FillRandomBytes(std::span<unsigned char> out)
{
    std::size_t filled = 0;
    while (filled < out.size()) {
        // Up to 256 bytes never come back short once the source is ready;
        // more may, and a signal may interrupt the wait for it.
        const ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace kv
