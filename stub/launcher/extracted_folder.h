#pragma once
// The launcher's clean-up after the window program, however that ended.

#include "common/package_table.h"

#include <span>
#include <string>

namespace kv {

// Removes the window program's extraction folder once the window program
// has ended. While folderPath still names the folder held as folderFd, the
// folder is stale (its lock is free) and goes as the start-up's sweep would
// remove it: the files its lock file records, the lock file, the folder.
// Without a lock file, or when the folder was moved away, the files named
// by the directory entries are deleted through folderFd, and the folder
// goes when empty and still at its name. folderPath ends in "/"; failures
// are ignored (a file already gone, a folder someone else put files in).
void RemoveExtractedFolder(int folderFd, const std::string& folderPath, std::span<const PackageEntry> entries);

} // namespace kv
