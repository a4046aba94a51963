#include "stub/launcher/extracted_folder.h"

#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

void RemoveExtractedFolder(int folderFd, const std::string& folderPath, std::span<const PackageEntry> entries)
{
    // The window program's folder lists, in its lock file, the files it
    // wrote: exactly those go, then the lock file and the folder.
    if (RemoveStaleFolderAt(folderFd, folderPath))
        return;
    for (const auto& entry : entries)
        if (IsSafeEntryName(entry))
            ::unlinkat(folderFd, entry.name.c_str(), 0);

    std::string path = folderPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size())
        return;
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    // Only our folder goes: not whatever was swapped in under its name.
    struct stat ours {};
    struct stat atPath {};
    if (::fstat(folderFd, &ours) == 0 && ::fstatat(parentFd, name.c_str(), &atPath, AT_SYMLINK_NOFOLLOW) == 0 &&
        ours.st_dev == atPath.st_dev && ours.st_ino == atPath.st_ino)
        ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
    ::close(parentFd);
}

} // namespace kv
