#pragma once
// The extraction folder on Windows, held open without delete sharing so it
// can be neither renamed nor removed while the course is served. Files are
// opened by name directly inside it, never through a reparse point (a
// symbolic link or junction), and only names that mean one file there.

#include "stub/browser/course_server.h"

#include "common/windows_name.h"

#include <memory>
#include <string>

namespace kv {

// The folder at path (UTF-8); null when it is not a folder of its own (a
// file, a reparse point, missing) or cannot be held.
std::unique_ptr<IPackageFolder> OpenWin32PackageFolder(const std::string& path);

} // namespace kv
