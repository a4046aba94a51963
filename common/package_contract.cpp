/*
 * Finds the kind of a stored file by looking its lower-cased extension up in the header's lists.
 */
#include "common/package_contract.h"

#include "common/path_utils.h"

#include <algorithm>

namespace kv {

namespace {

template <std::size_t N>
bool IsOneOf(std::string_view extension, const std::array<std::string_view, N>& extensions)
{
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

} // namespace

StoredKind ClassifyStoredFile(std::string_view name)
{
    // A name without a dot comes back whole, so "html" matches no list and is Kept.
    const std::string extension = GetExtensionOfPath(name);
    if (IsOneOf(extension, kPageExtensions))
        return StoredKind::Page;
    if (IsOneOf(extension, kPictureExtensions))
        return StoredKind::Picture;
    if (IsOneOf(extension, kAssetExtensions))
        return StoredKind::Asset;
    return StoredKind::Kept;
}

} // namespace kv
