#pragma once
// The real file-system services of the viewer's start-up on Windows.

#include "stub/runtime/folder_file_system.h"

#include <optional>
#include <string>

namespace kv {

// The user's temporary folder (GetTempPathW, short names made long) as
// UTF-8, with "/" between its parts and at its end, so the core joins names
// to it as it does everywhere; Windows takes "/" as it takes "\". nullopt
// when it cannot be had.
std::optional<std::string> GetWindowsTempDirectory();

class Win32FileSystem final : public FolderFileSystem {
public:
    std::optional<std::string> GetTempDirectory() override;
};

} // namespace kv
