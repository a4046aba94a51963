#pragma once
// The real file-system services of the viewer's start-up.

#include "stub/runtime/stub_platform.h"

#include <optional>
#include <string>

namespace kv {

// TMPDIR when it is set and not empty, else "/tmp"; always ending in "/".
std::optional<std::string> GetTempDirectoryPath();

class PosixFileSystem final : public IStubFileSystem {
public:
    std::optional<std::string> GetTempDirectory() override;
    CreateFolderResult CreatePrivateFolder(const std::string& path) override;
    bool DeleteFile(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
};

} // namespace kv
