#pragma once
// Turns the package file into files the view can show: pages with the
// affiliate text and the contents list put in, images unchanged.

#include "common/package_check.h"
#include "common/package_table.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class ExtractFolder;
class IMessenger;
class PackageFile;

inline constexpr std::string_view kCannotDetermineFilePath =
    "Windows Error - cannot determine Marrowind file path \n\nHelp path is: %s";
inline constexpr std::string_view kUnableToCreateTempFiles = "Unable to create temp files for package";

// The folder of the running executable ending in "/", or "" after showing
// kCannotDetermineFilePath (with exePath for %s).
std::string GetAppFolder(IMessenger& messenger, const std::string& exePath);

// The names of the pages inside the folder they were written to.
struct PackagePages {
    std::string frontPage;    // PackageIndex1.html, else the contents page
    std::string contentsPage; // PackageIndex2.html; "" when there is none
    std::string helpPage;     // help.html; "" when there is none
    // The pages of parts still to come on the day of loading: not written,
    // so that no part lies on disk before its day.
    std::set<std::string> heldBack;
};

struct PackageLoadSettings {
    ExtractFolder* folder = nullptr; // where the files go, through its descriptor
    std::string affiliateId;   // replaces "AAAA" in every page
    std::int64_t acceptance = 0; // day 0 of the release schedule
    std::int64_t now = 0;
};

class PackageWriter;

// The package as loading leaves it: its file still open and its directory
// checked, so that what is asked for later is made by the same code that
// wrote the pages at start.
class LoadedPackage {
public:
    explicit LoadedPackage(std::unique_ptr<PackageWriter> writer);
    ~LoadedPackage();
    LoadedPackage(const LoadedPackage&) = delete;
    LoadedPackage& operator=(const LoadedPackage&) = delete;

    // The contents page as loading writes it, its list of parts counted from
    // acceptance to now; nullopt when it cannot be read or is too large to
    // hold in memory.
    std::optional<std::string> ContentsPage(std::int64_t acceptance, std::int64_t now) const;
    // Writes the page called name (its last entry, as loading would have
    // left it) into the folder; false, with nothing said, when it cannot.
    bool ExtractPage(const std::string& name) const;
    // The page called name as ExtractPage writes it, in memory; nullopt
    // when it cannot be read or is too large to hold.
    std::optional<std::string> PageText(const std::string& name) const;

private:
    std::unique_ptr<PackageWriter> m_writer;
};

// Checks the table, reads the stored files from the open package file and
// writes its pages and images into settings.folder, but for the pages of
// parts still to come. The package's path names it in messages (as the
// running executable's, kCannotDetermineFilePath when it has no folder).
// With loaded, what later requests need is handed on there; it reads the
// same open file, which must outlive it. nullopt after a failure that was
// shown through messenger.
std::optional<PackagePages> LoadPackageFiles(IMessenger& messenger,
                                             std::span<const unsigned char> tableData,
                                             const PackageFile& package,
                                             const PackageLoadSettings& settings,
                                             std::unique_ptr<LoadedPackage>* loaded = nullptr);

} // namespace kv
