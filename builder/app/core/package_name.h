#pragma once
// What a package file is called and which kind of package it is: the one
// place that picks extensions. A Linux package is a ".run": to the
// desktop's file-type database ".exe" is a Windows program, which it offers
// to Wine. A Windows package is a ".exe", which Windows runs on a
// double-click.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

enum class PackagePlatform { Linux, Windows };

inline constexpr std::string_view kPackageBaseName = "ecourse";
inline constexpr std::string_view kLinuxPackageExtension = ".run";
inline constexpr std::string_view kWindowsPackageExtension = ".exe";
// kPackageBaseName + the extension, the name when the author gives none.
inline constexpr std::string_view kDefaultPackageName = "ecourse.run";
inline constexpr std::string_view kDefaultWindowsPackageName = "ecourse.exe";
// One kind each in the save dialog's filter, in its "text|pattern" form.
inline constexpr std::string_view kLinuxPackageFilter = "Linux package (*.run)|*.run";
inline constexpr std::string_view kWindowsPackageFilter = "Windows package (*.exe)|*.exe";
// The names --platform takes.
inline constexpr std::string_view kLinuxPlatformName = "linux";
inline constexpr std::string_view kWindowsPlatformName = "windows";

static_assert(kDefaultPackageName.substr(0, kPackageBaseName.size()) == kPackageBaseName &&
              kDefaultPackageName.substr(kPackageBaseName.size()) == kLinuxPackageExtension);
static_assert(kDefaultWindowsPackageName.substr(0, kPackageBaseName.size()) == kPackageBaseName &&
              kDefaultWindowsPackageName.substr(kPackageBaseName.size()) == kWindowsPackageExtension);

// The course's title as the name of its package file, without extension:
// what no file system takes ("/", "\\", ":", "*", "?", "\"", "<", ">", "|",
// control characters) becomes "_", leading dots and trailing dots and
// spaces go; kPackageBaseName when nothing is left.
std::string PackageNameOfTitle(std::string_view title);

std::string_view PackageExtension(PackagePlatform platform);
std::string_view DefaultPackageName(PackagePlatform platform);
std::optional<PackagePlatform> PlatformOfName(std::string_view name);

// The save dialog's filter offering these kinds, in this order
// ("Linux package (*.run)|*.run|Windows package (*.exe)|*.exe||").
std::string PackageFilter(std::span<const PackagePlatform> offered);

// The kind the author chose in the save dialog: the extension typed, when
// it is that of an offered kind (in any letter case), else the kind of the
// filter chosen (an index into offered;
// the first kind when out of range). offered is not empty.
PackagePlatform ChosenPlatform(std::span<const PackagePlatform> offered, std::string_view path,
                               std::size_t filterIndex);

// Which system a program file is for, by its header: an ELF program for
// Linux, a PE program (MZ header pointing to "PE\0\0") for Windows; nullopt
// for anything else.
std::optional<PackagePlatform> PlatformOfProgram(std::span<const unsigned char> file);

} // namespace kv
