#include "builder/app/core/package_name.h"

#include "common/byte_order.h"
#include "common/path_utils.h"


namespace kv {

std::string_view PackageExtension(PackagePlatform platform)
{
    return platform == PackagePlatform::Windows ? kWindowsPackageExtension : kLinuxPackageExtension;
}

std::string_view DefaultPackageName(PackagePlatform platform)
{
    return platform == PackagePlatform::Windows ? kDefaultWindowsPackageName : kDefaultPackageName;
}

std::optional<PackagePlatform> PlatformOfName(std::string_view name)
{
    // The match is exact, so "Linux" with a capital gives nullopt.
    if (name == kLinuxPlatformName)
        return PackagePlatform::Linux;
    if (name == kWindowsPlatformName)
        return PackagePlatform::Windows;
    return std::nullopt;
}

std::string PackageFilter(std::span<const PackagePlatform> offered)
{
    // Each kind ends with one bar and the return adds another, so the list closes with the "||"
    // that ends such a filter.
    std::string filter;
    for (const PackagePlatform platform : offered) {
        filter += platform == PackagePlatform::Windows ? kWindowsPackageFilter : kLinuxPackageFilter;
        filter += '|';
    }
    return filter + '|';
}

PackagePlatform ChosenPlatform(std::span<const PackagePlatform> offered, std::string_view path,
                               std::size_t filterIndex)
{
    // Lower-cased: COURSE.EXE is meant for Windows too.
    const std::string extension = GetExtensionOfPath(GetFileNameOfPath(path));
    for (const PackagePlatform platform : offered)
        if (extension == PackageExtension(platform))
            return platform;
    // An extension of no offered kind, or none at all, leaves the decision to the filter.
    return filterIndex < offered.size() ? offered[filterIndex] : offered.front();
}

std::optional<PackagePlatform> PlatformOfProgram(std::span<const unsigned char> file)
{
    constexpr std::size_t kPeOffsetField = 0x3C; // e_lfanew of the MZ header
    if (file.size() >= 4 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F')
        return PackagePlatform::Linux;
    if (file.size() < kPeOffsetField + 4 || file[0] != 'M' || file[1] != 'Z')
        return std::nullopt;
    // Held in 64 bits so that adding 4 cannot wrap, even for an offset of 0xFFFFFFFF. An offset of
    // 0x80 needs a file of at least 132 bytes.
    const std::uint64_t peAt = ReadLe32(file.data() + kPeOffsetField);
    if (peAt + 4 > file.size())
        return std::nullopt;
    const unsigned char* pe = file.data() + peAt;
    if (pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0)
        return PackagePlatform::Windows;
    return std::nullopt;
}

std::string PackageNameOfTitle(std::string_view title)
{
    std::string name;
    name.reserve(title.size());
    for (const char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        const bool refused = byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        name += refused ? '_' : c;
    }
    const std::size_t first = name.find_first_not_of(". ");
    if (first == std::string::npos)
        return std::string(kPackageBaseName);
    name.erase(0, first);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    return name.empty() ? std::string(kPackageBaseName) : name;
}

} // namespace kv
