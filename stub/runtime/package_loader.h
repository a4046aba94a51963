#pragma once
// Turns the package file into files the view can show: pages with the
// affiliate text and the contents list put in, images unchanged.

#include "common/package_check.h"
#include "common/package_table.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class ExtractFolder;
class IMessenger;

inline constexpr std::string_view kCannotDetermineFilePath =
    "Windows Error - cannot determine Marrowind file path \n\nHelp path is: %s";
inline constexpr std::string_view kUnableToCreateTempFiles = "Unable to create temp files for package";

// The folder of the running executable ending in "/", or "" after showing
// kCannotDetermineFilePath (with exePath for %s).
std::string GetAppFolder(IMessenger& messenger, const std::string& exePath);

struct PackagePages {
    std::string frontPage;    // PackageIndex1.html, else the contents page
    std::string contentsPage; // PackageIndex2.html; "" when there is none
    std::string helpPage;     // help.html; "" when there is none
};

struct PackageLoadSettings {
    ExtractFolder* folder = nullptr; // where the files go, through its descriptor
    std::string affiliateId;   // replaces "AAAA" in every page
    std::int64_t acceptance = 0; // day 0 of the release schedule
    std::int64_t now = 0;
};

// Checks the table, reads the package file at exePath (the running
// executable) and writes its pages and images into settings.folder; page
// paths are the folder's path and the entry's name.
// nullopt after a failure that was shown through messenger.
std::optional<PackagePages> LoadPackageFiles(IMessenger& messenger,
                                             std::span<const unsigned char> tableData,
                                             const std::string& exePath,
                                             const PackageLoadSettings& settings);

} // namespace kv
