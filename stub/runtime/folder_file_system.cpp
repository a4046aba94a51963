/*
 * Forwards the folder services of start-up and exit to the extraction folder's own code and
 * translates its result into the interface's type. It keeps no state.
 */
#include "stub/runtime/folder_file_system.h"

#include "stub/runtime/extract_folder.h"

namespace kv {

void FolderFileSystem::SweepStaleFolders(const std::string& tempPath)
{
    // The qualifier picks the free function; the bare name would find this member again and
    // recurse without end.
    kv::SweepStaleFolders(tempPath);
}

CreateFolderResult FolderFileSystem::CreatePrivateFolder(const std::string& path,
                                                         std::unique_ptr<ExtractFolder>& folder)
{
    switch (ExtractFolder::Create(path, folder)) {
    case ExtractFolder::Made::Created:
        return CreateFolderResult::Created;
    case ExtractFolder::Made::AlreadyExists:
        return CreateFolderResult::AlreadyExists;
    case ExtractFolder::Made::Failed:
        // Leaves the switch for the shared return, so a value without a case also counts as a
        // failure.
        break;
    }
    return CreateFolderResult::Failed;
}

void FolderFileSystem::RemoveFolder(ExtractFolder& folder)
{
    folder.Remove();
}

} // namespace kv
