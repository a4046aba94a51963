#pragma once
// The launcher's clean-up after the window program, however that ended.

#include "common/package_table.h"

#include <span>
#include <string>

namespace kv {

// Deletes, through the folder's own descriptor, the file of every directory
// entry whose name stays inside the folder, then removes the folder when it
// is empty and its path still names that very folder. folderPath is the
// folder's full path ending in "/"; failures are ignored (a file that is
// already gone, a folder someone else put files in).
void RemoveExtractedFolder(int folderFd, const std::string& folderPath, std::span<const PackageEntry> entries);

} // namespace kv
