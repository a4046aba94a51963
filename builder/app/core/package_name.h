#pragma once
// What a package file is called: the one place that picks its extension.
// A Linux package is a ".run": to the desktop's file-type database ".exe"
// is a Windows program, which it offers to Wine. A builder of Windows
// packages picks ".exe" here.

#include <string_view>

namespace kv {

inline constexpr std::string_view kPackageBaseName = "ecourse";
inline constexpr std::string_view kPackageExtension = ".run";
// kPackageBaseName + kPackageExtension, the name when the author gives none.
inline constexpr std::string_view kDefaultPackageName = "ecourse.run";
// The save dialog's filter, in the dialog's "text|pattern||" form.
inline constexpr std::string_view kPackageFilter = "Linux package (*.run)|*.run||";

static_assert(kDefaultPackageName.substr(0, kPackageBaseName.size()) == kPackageBaseName &&
              kDefaultPackageName.substr(kPackageBaseName.size()) == kPackageExtension);

} // namespace kv
