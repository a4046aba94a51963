/*
 * Resolves the link to the running program; a result that fills the buffer may be cut short, so it
 * counts as failure.
 */
#include "common/own_executable.h"

#include <climits>
#include <unistd.h>

namespace kv {

std::string OwnExecutablePath()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink(std::string(kOwnExecutableLink).c_str(), path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

} // namespace kv
