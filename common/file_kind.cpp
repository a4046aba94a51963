#include "common/file_kind.h"

#include "common/path_utils.h"

#include <algorithm>

namespace kv {

const FileKind* FindFileKind(std::string_view name)
{
    const std::string extension = GetExtensionOfPath(name);
    const auto it = std::find_if(kFileKinds.begin(), kFileKinds.end(),
                                 [&extension](const FileKind& row) { return row.extension == extension; });
    return it == kFileKinds.end() ? nullptr : &*it;
}

StoredKind ClassifyStoredFile(std::string_view name)
{
    const FileKind* kind = FindFileKind(name);
    return kind == nullptr ? StoredKind::Kept : kind->stored;
}

} // namespace kv
