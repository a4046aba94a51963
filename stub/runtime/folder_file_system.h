#pragma once
// The file-system services of start-up and exit that go through the
// extraction folder (extract_folder.h, whose halves are the platform's):
// the sweep, the folder's making and its removal. A platform adds only
// where its temporary directory is.

#include "stub/runtime/stub_platform.h"

#include <memory>
#include <string>

namespace kv {

class FolderFileSystem : public IStubFileSystem {
public:
    void SweepStaleFolders(const std::string& tempPath) override;
    CreateFolderResult CreatePrivateFolder(const std::string& path, std::unique_ptr<ExtractFolder>& folder) override;
    void RemoveFolder(ExtractFolder& folder) override;
};

} // namespace kv
