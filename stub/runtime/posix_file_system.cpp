/*
 * Wraps the POSIX calls that pick a temporary folder, make a private one and later remove files
 * and folders, turning their error codes into plain results.
 */
#include "stub/runtime/posix_file_system.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

std::optional<std::string> GetTempDirectoryPath()
{
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string path = (fromEnvironment != nullptr && *fromEnvironment != '\0') ? fromEnvironment : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}

std::optional<std::string> PosixFileSystem::GetTempDirectory()
{
    return GetTempDirectoryPath();
}

CreateFolderResult PosixFileSystem::CreatePrivateFolder(const std::string& path)
{
    // mkdir never reuses an existing name, so Created means this very call made the folder.
    if (::mkdir(path.c_str(), 0700) == 0)
        return CreateFolderResult::Created;
    return errno == EEXIST ? CreateFolderResult::AlreadyExists : CreateFolderResult::Failed;
}

bool PosixFileSystem::DeleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool PosixFileSystem::RemoveFolder(const std::string& path)
{
    // rmdir refuses a folder that is not empty, so its files must be deleted first.
    return ::rmdir(path.c_str()) == 0;
}

} // namespace kv
