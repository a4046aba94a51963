// What every system's extraction folder shares: the names it goes by and
// the record its lock file keeps.
#include "stub/runtime/extract_folder.h"

#include "common/package_table.h"

#include <span>

namespace kv {

// Checked while compiling, so raising the package's name limit or shortening the lock name stops
// the build before a stored file could land on the lock file.
static_assert(kFolderLockName.size() > pkg::kMaxNameLength, "the lock file's name must be out of a package's reach");

namespace {

constexpr std::size_t kMaxTimeDigits = 20;
constexpr std::size_t kMaxCollisionSuffix = 3;

} // namespace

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
    const std::string_view suffix = name.substr(digits);
    if (suffix.size() == 1 + kUnguessableDigits && suffix.front() == '-')
        return suffix.find_first_not_of("0123456789abcdef", 1) == std::string_view::npos;
    return suffix.size() <= kMaxCollisionSuffix && suffix.find_first_not_of('x') == std::string_view::npos;
}

std::string HexDigits(std::span<const unsigned char> bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

std::string FolderRecordEntry(const std::string& name)
{
    // The zero is added as a character, so it counts in the string's length and is written along
    // with the name.
    return name + '\0';
}

std::vector<std::string> ParseFolderRecord(std::string_view record)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    // Only a stretch that a zero byte ends becomes a name: "a\0b\0c" gives "a" and "b", and the
    // unended "c" is dropped. An empty record gives an empty list.
    for (std::size_t end = record.find('\0'); end != std::string_view::npos; end = record.find('\0', start)) {
        names.emplace_back(record.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::vector<std::string> ExtractFolder::WrittenNames() const
{
    std::vector<std::string> names;
    for (const auto& written : m_written)
        names.push_back(written.first);
    return names;
}

} // namespace kv
