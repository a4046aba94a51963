#pragma once
// The real file-system services of the viewer's start-up.

#include "stub/runtime/folder_file_system.h"

#include <optional>
#include <string>

namespace kv {

// TMPDIR when it is set and not empty, else "/tmp"; always absolute (a
// relative TMPDIR is taken from the current directory) and ending in "/".
// The bytes are kept as they are, UTF-8 or not. nullopt when TMPDIR is
// relative and the current directory cannot be had.
std::optional<std::string> GetTempDirectoryPath();

class PosixFileSystem final : public FolderFileSystem {
public:
    std::optional<std::string> GetTempDirectory() override;
};

} // namespace kv
