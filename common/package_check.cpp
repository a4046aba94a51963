/*
 * Judges a package first by its table, then by the file around it, and stops at the first problem.
 * CheckPackage chains the two steps: CheckPackageFile takes over the table result and hands it
 * back untouched if it is already a refusal. File contents are reached only through the read
 * callback, and only for contents page entries, after every entry's range has been compared with
 * the file size.
 */
#include "common/package_check.h"

#include "common/package_contract.h"
#include "common/package_messages.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace kv {

namespace {

// Takes the result over and returns it, so entries and days gathered before the refusal are kept.
// The message is only a view, so its text must outlive the result.
PackageCheck Refuse(PackageCheck check, PackageStatus status, std::string_view message)
{
    check.status = status;
    check.message = message;
    return check;
}

// The page is read in pieces: a hostile one may be as large as the file.
constexpr std::size_t kScanChunk = 64 * 1024;

// Counts the tags in a stored page up to its first zero byte, up to limit + 1.
// The tag cannot overlap itself, so carrying its length less one byte from
// piece to piece finds every occurrence once.
std::optional<std::size_t> CountProductsTags(const PackageEntry& entry, const PackageFileReader& read,
                                             std::size_t limit)
{
    // A tag cut by a piece boundary has at most this many bytes before the cut. For a 10-byte tag,
    // 9 bytes are carried, so 4 bytes at the end of one piece meet the other 6 in the next.
    const std::size_t carry = kProductsTag.size() - 1;
    std::vector<unsigned char> buffer(carry + kScanChunk);
    std::size_t kept = 0;
    std::size_t count = 0;
    for (std::uint64_t done = 0; done < entry.size;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kScanChunk, entry.size - done));
        // The new piece lands right behind the kept bytes, so a split tag becomes contiguous. kept
        // never exceeds carry, which leaves room for a full chunk.
        if (!read(entry.offset + done, std::span(buffer).subspan(kept, piece)))
            return std::nullopt;
        done += piece;
        std::size_t length = kept + piece;
        bool ended = false;
        // Only the new piece is searched: the kept bytes come from an earlier round that found no
        // zero. The length is still measured from the start of the buffer, kept bytes included.
        if (const void* zero = std::memchr(buffer.data() + kept, 0, piece)) {
            length = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - buffer.data());
            ended = true;
        }
        const std::string_view text(reinterpret_cast<const char*>(buffer.data()), length);
        std::size_t next = 0;
        for (std::size_t at = text.find(kProductsTag); at != std::string_view::npos;
             at = text.find(kProductsTag, next)) {
            // With a limit of 16 the seventeenth tag ends the reading, so the caller can tell "too
            // many" without the rest of the page.
            if (++count > limit)
                return count;
            next = at + kProductsTag.size();
        }
        if (ended)
            break;
        // Keep the tail that could start a tag, but nothing of a tag found.
        const std::size_t tailStart = std::max(next, length > carry ? length - carry : std::size_t{0});
        // With length 100, carry 9 and the last tag ending at 95, the tail starts at 95 and 5
        // bytes are kept. Starting at 91 would carry over bytes already counted.
        kept = length - tailStart;
        std::memmove(buffer.data(), buffer.data() + tailStart, kept);
    }
    return count;
}

} // namespace

bool IsSafeEntryName(const PackageEntry& entry)
{
    // Names are compared whole, so "..notes" is accepted while ".." is not.
    return entry.terminated && !entry.name.empty() && entry.name != "." && entry.name != ".." &&
           entry.name.find('/') == std::string::npos;
}

std::vector<PackageEntry> ReadDirectory(std::span<const unsigned char> tableData)
{
    std::vector<PackageEntry> entries;
    if (tableData.size() < pkg::kDataSize)
        return entries;
    std::size_t count = ReadHeaderWord(tableData, pkg::kEntryCountWord);
    // The count comes from the table itself, so it is cut before it sizes the reserve or selects a
    // slot.
    if (count > pkg::kSlotCount)
        count = pkg::kSlotCount;
    entries.reserve(count);
    for (std::size_t slot = 0; slot < count; ++slot)
        entries.push_back(ReadPackageEntry(tableData, slot));
    return entries;
}

std::string_view StoredPageText(std::span<const unsigned char> bytes)
{
    const char* start = reinterpret_cast<const char*>(bytes.data());
    const void* zero = std::memchr(start, 0, bytes.size());
    // The view points into bytes and covers all of them when there is no zero byte.
    return {start, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - start)
                                   : bytes.size()};
}

PackageCheck CheckPackageTable(std::span<const unsigned char> tableData)
{
    PackageCheck check;
    // The size test comes first, so the header reads and the checksum below work on a full data
    // area.
    if (tableData.size() < pkg::kDataSize || IsNotMerged(tableData))
        return Refuse(std::move(check), PackageStatus::NotMerged, kStubNotMerged);
    const std::uint32_t entryCount = ReadHeaderWord(tableData, pkg::kEntryCountWord);
    if (entryCount == 0)
        return Refuse(std::move(check), PackageStatus::NoEntries, kNoProductFiles);
    if (PackageChecksum(tableData) != ReadHeaderWord(tableData, pkg::kChecksumWord))
        return Refuse(std::move(check), PackageStatus::ChecksumMismatch, kChecksumMismatch);
    // Filled before the count is judged, so a refusal for too many entries still carries the first
    // pkg::kSlotCount of them.
    check.entries = ReadDirectory(tableData);
    check.days = static_cast<std::int32_t>(ReadHeaderWord(tableData, pkg::kDaysBetweenPartsWord));
    if (entryCount > pkg::kSlotCount)
        return Refuse(std::move(check), PackageStatus::TooManyEntries, kTooManyEntries);
    for (const auto& entry : check.entries)
        if (!IsSafeEntryName(entry))
            return Refuse(std::move(check), PackageStatus::BadEntryName, kBadEntryName);
    return check;
}

PackageCheck CheckPackageFile(PackageCheck table, std::uint64_t fileSize, const PackageFileReader& read)
{
    if (!table.Sound())
        return table;
    // Subtracting avoids the wrap that offset + size could cause. In a 1000-byte file, offset 900
    // with size 200 fails because 200 exceeds the 100 bytes left; offset 1000 with size 0 passes.
    for (const auto& entry : table.entries)
        if (entry.offset > fileSize || entry.size > fileSize - entry.offset)
            return Refuse(std::move(table), PackageStatus::EntryOutsideFile, kEntryOutsideFile);
    bool hasContentsPage = false;
    // The loop does not stop at the first match: if several entries bear the contents page name,
    // each must pass.
    for (const auto& entry : table.entries) {
        if (entry.name != kContentsPageName)
            continue;
        hasContentsPage = true;
        const std::optional<std::size_t> tags = CountProductsTags(entry, read, kMaxProductsTags);
        // No value means a failed read, which is distinct from a count of 0. The message stays
        // empty because the caller names the file.
        if (!tags)
            return Refuse(std::move(table), PackageStatus::ReadFailed, {});
        if (*tags == 0)
            return Refuse(std::move(table), PackageStatus::NoProductsTag, kNoReplaceProductsTag);
        if (*tags > kMaxProductsTags)
            return Refuse(std::move(table), PackageStatus::TooManyProductsTags, kTooManyProductsTags);
    }
    if (!hasContentsPage)
        return Refuse(std::move(table), PackageStatus::ContentsPageMissing, kContentsPageMissing);
    return table;
}

PackageCheck CheckPackage(std::span<const unsigned char> tableData, std::uint64_t fileSize,
                          const PackageFileReader& read)
{
    return CheckPackageFile(CheckPackageTable(tableData), fileSize, read);
}

} // namespace kv
