#pragma once
// Reading a package file from outside: which system its stub is for, its
// tables found by their markers,
// the same checks the viewer makes before it extracts anything (brand check,
// not-merged test, entry count, checksum, then the directory's bounds and
// names), and the stored files written out unchanged.

#include "builder/app/core/package_name.h"
#include "builder/convert/page_layout.h"
#include "common/brand_table.h"
#include "common/package_messages.h"
#include "common/package_table.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class IMessenger;

inline constexpr std::string_view kNoBrandTableFound = "This file is not a course package (no brand table found)";
inline constexpr std::string_view kNoPackageTableFound = "This file is not a course package (no package table found)";

struct PackageReport {
    std::size_t fileSize = 0;
    std::optional<PackagePlatform> platform; // the stub's kind of program; unset: neither ELF nor PE
    bool hasBrandTable = false;
    BrandStatus brandStatus = BrandStatus::NotFilled;
    std::string title;          // as the viewer takes it; "" when not filled
    bool hasPackageTable = false;
    bool merged = false;        // false: the stub's placeholder digits are still there
    std::uint32_t entryCount = 0;
    std::uint32_t packageId = 0;
    std::uint32_t daysBetweenParts = 0;
    std::uint32_t allowExtract = 0;
    std::uint32_t storedChecksum = 0;
    std::uint32_t computedChecksum = 0;
    std::vector<PackageEntry> entries; // at most 207, whatever EntryCount says
    std::optional<PageLayout> layout;  // of the contents page, when the package holds one
    // The failed checks in the order the viewer makes them; the package table
    // contributes only its first failure (later checks would read bad data).
    // A Windows package's names are then checked as its viewer writes them.
    std::vector<std::string> problems;
    // Of a sound directory, each name (or pair of names) Windows could not
    // write, in words; problems of a Windows package, a note of a Linux one.
    std::vector<std::string> windowsNames;
    // A Windows package's properties as Explorer shows them, when it has a
    // version resource: "key\tvalue\n" lines of its strings.
    std::optional<std::string> properties;

    bool Sound() const { return problems.empty(); }
};

PackageReport InspectPackage(std::span<const unsigned char> file);

// The report as "inspect" prints it; the build time in local time.
std::string FormatPackageReport(const PackageReport& report, const std::string& path);

// A name as it may be printed on a terminal: bytes below 32, 127 and "\"
// are written as \xNN, everything else as it is.
std::string PrintableName(std::string_view name);

// "inspect PACKAGE": the report on out, each failed check through messenger.
// Exit code 0 only for a sound package.
int RunInspectCommand(const std::string& path, std::ostream& out, IMessenger& messenger);

// "extract PACKAGE DIR": a sound package's stored files, byte for byte, into
// folder (created with its parents; an existing one must be empty). An
// unsound package is refused before anything is written; a failed write
// removes what this run wrote, the folders it made included. Of entries that
// repeat a name the last is written, as the viewer does, and each earlier
// one is reported: as information when it holds the same bytes, else as an
// error. Exit code 0 only when every stored file's bytes were written.
int RunExtractCommand(const std::string& path, const std::string& folder, IMessenger& messenger);

} // namespace kv
