/*
 * Answers the request for a temporary folder from the environment, completing a relative TMPDIR
 * with the current directory.
 */
#include "stub/runtime/posix/posix_file_system.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace kv {

std::optional<std::string> GetTempDirectoryPath()
{
    const char* fromEnvironment = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so path is never empty and front() and back() are defined.
    std::string path = (fromEnvironment != nullptr && *fromEnvironment != '\0') ? fromEnvironment : "/tmp";
    // The view is given full paths; a relative one would name nothing there.
    if (path.front() != '/') {
        char current[PATH_MAX];
        if (::getcwd(current, sizeof current) == nullptr)
            return std::nullopt;
        std::string absolute = current;
        // From "/" a TMPDIR of "tmp" gives "/tmp/", from "/srv" it gives "/srv/tmp/".
        if (absolute.back() != '/')
            absolute += '/';
        path = absolute + path;
    }
    if (path.back() != '/')
        path += '/';
    return path;
}

std::optional<std::string> PosixFileSystem::GetTempDirectory()
{
    return GetTempDirectoryPath();
}

} // namespace kv
