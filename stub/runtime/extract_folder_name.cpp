// What every platform's extraction folder shares: the names it goes by.
#include "stub/runtime/extract_folder.h"

#include "common/package_table.h"

namespace kv {

// Ties the lock name to the package's name limit at compile time: a change to either that lets
// them overlap does not build.
static_assert(kFolderLockName.size() > pkg::kMaxNameLength, "the lock file's name must be out of a package's reach");

namespace {

constexpr std::size_t kMaxTimeDigits = 20;
constexpr std::size_t kMaxCollisionSuffix = 3;

} // namespace

// Reads the name from left to right, with nothing allowed to remain. "Package42x" passes;
// "Package42xxxx" fails on its four-letter suffix, and "Package42y" on its letter.
bool IsExtractFolderName(std::string_view name)
{
    constexpr std::string_view prefix = "Package";
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    name.remove_prefix(prefix.size());
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > kMaxTimeDigits)
        return false;
    // An empty suffix passes too, since the search then finds nothing but "x".
    const std::string_view suffix = name.substr(digits);
    return suffix.size() <= kMaxCollisionSuffix && suffix.find_first_not_of('x') == std::string_view::npos;
}

} // namespace kv
