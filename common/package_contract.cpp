#include "common/package_contract.h"

#include "common/path_utils.h"

namespace kv {

StoredKind ClassifyStoredFile(std::string_view name)
{
    const std::string extension = GetExtensionOfPath(name);
    if (extension == ".html" || extension == ".htm")
        return StoredKind::Page;
    if (extension == ".jpg" || extension == ".gif")
        return StoredKind::Picture;
    return StoredKind::Kept;
}

} // namespace kv
