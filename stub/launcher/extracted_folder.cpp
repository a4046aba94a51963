#include "stub/launcher/extracted_folder.h"

#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// Whether name inside parentFd is the very folder held open as folderFd.
bool IsSameFolder(int parentFd, const std::string& name, int folderFd)
{
    struct stat ours {};
    struct stat atName {};
    return ::fstat(folderFd, &ours) == 0 && ::fstatat(parentFd, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(atName.st_mode) && ours.st_dev == atName.st_dev && ours.st_ino == atName.st_ino;
}

} // namespace

void RemoveExtractedFolder(int folderFd, const std::string& folderPath, std::span<const PackageEntry> entries)
{
    std::string path = folderPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size())
        return;
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool atItsName = parentFd >= 0 && IsSameFolder(parentFd, name, folderFd);

    // With the window program gone its lock is free: the folder is stale,
    // and its lock file names every file the window program wrote.
    if (atItsName && RemoveStaleFolder(parentFd, name)) {
        ::close(parentFd);
        return;
    }
    // No lock file to go by (or the folder was moved away): the directory's
    // names, inside the folder we hold.
    for (const auto& entry : entries) {
        struct stat file {};
        if (IsSafeEntryName(entry) && ::fstatat(folderFd, entry.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(file.st_mode) && file.st_uid == ::geteuid())
            ::unlinkat(folderFd, entry.name.c_str(), 0);
    }
    if (atItsName)
        ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR); // only when empty
    if (parentFd >= 0)
        ::close(parentFd);
}

} // namespace kv
