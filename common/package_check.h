#pragma once
// The one check of a package file, made by the viewer before it writes
// anything and by the builder's inspect and extract commands, so that both
// give the same verdict in the same words. Like a reader's status and error
// text, the result carries the first problem's message; the caller shows it.
//
// Order: the not-merged test, EntryCount 0, the checksum, then what a damaged
// package could carry: too many entries, a name that would leave the folder,
// an entry outside the file, and a contents page that is missing, lacks its
// REPLACEPRODUCTS tag or holds so many that the list would swell the page.

#include "common/package_table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kv {

enum class PackageStatus {
    Sound,
    NotMerged,
    NoEntries,
    ChecksumMismatch,
    TooManyEntries,
    BadEntryName,
    EntryOutsideFile,
    ContentsPageMissing,
    NoProductsTag,
    TooManyProductsTags,
    ReadFailed, // the file could not be read; the caller names it ("Unable to read file: %s")
};

struct PackageCheck {
    PackageStatus status = PackageStatus::Sound;
    std::string_view message;          // the problem's text; "" when sound or ReadFailed
    std::vector<PackageEntry> entries; // the directory in use, once the table is read
    std::int32_t days = 0;             // DaysBetweenParts

    bool Sound() const { return status == PackageStatus::Sound; }
};

// The builder writes the tag once; a few more are an author's own page, a
// great many only swell the page with copies of the list.
inline constexpr std::size_t kMaxProductsTags = 16;

// Reads out.size() bytes at offset of the package file; false on an error.
using PackageFileReader = std::function<bool(std::uint64_t offset, std::span<unsigned char> out)>;

// What the table alone tells (tableData: the 20800-byte data area).
PackageCheck CheckPackageTable(std::span<const unsigned char> tableData);

// Goes on from a sound table check with what the file holds.
PackageCheck CheckPackageFile(PackageCheck table, std::uint64_t fileSize, const PackageFileReader& read);

// Both in turn.
PackageCheck CheckPackage(std::span<const unsigned char> tableData, std::uint64_t fileSize,
                          const PackageFileReader& read);

// A name that joined to the extraction folder names a file directly inside
// it: not empty, not "." or "..", no "/", terminated within its field.
bool IsSafeEntryName(const PackageEntry& entry);

// The directory entries in use, at most pkg::kSlotCount of them whatever
// EntryCount says.
std::vector<PackageEntry> ReadDirectory(std::span<const unsigned char> tableData);

// A stored page as text: it ends at its first zero byte.
std::string_view StoredPageText(std::span<const unsigned char> bytes);

} // namespace kv
