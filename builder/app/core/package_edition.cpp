#include "builder/app/core/package_edition.h"

#include "common/brand_table.h"
#include "common/clock.h"
#include "common/embedded_table.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/package_check.h"
#include "common/text_ops.h"
#include "common/course_part.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <map>

namespace kv {

namespace {

// The title a package called title shows, as its viewer reads it back.
std::string TitleShownFor(std::string_view title)
{
    std::array<unsigned char, brand::kDataSize> data{};
    std::array<unsigned char, brand::kFallbackSize> fallback{};
    FillBrandTable(data, fallback, title);
    return CheckBrandTable(data, fallback).title;
}

std::string LocalDate(std::uint32_t seconds)
{
    std::tm local{};
    char text[64];
    if (!ToLocalCalendarTime(seconds, local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return std::to_string(seconds);
    return text;
}

} // namespace

std::optional<Edition> ReadEdition(IMessenger& messenger, const std::string& path, std::string_view title)
{
    const std::optional<FileBuffer> file = ReadWholeFile(messenger, path);
    if (!file)
        return std::nullopt;
    const std::span<const unsigned char> bytes = file->bytes();
    const auto brandAt = FindMarkerPair(bytes, BrandTableMarker(), brand::kMarkerDistance);
    const auto tableAt = FindMarkerPair(bytes, PackageTableMarker(), pkg::kMarkerDistance);
    std::optional<Edition> edition;
    if (brandAt && tableAt && bytes.size() - *brandAt >= brand::kImageSize &&
        bytes.size() - *tableAt >= pkg::kImageSize) {
        const BrandReading brand = CheckBrandTableImage(bytes.subspan(*brandAt, brand::kImageSize));
        const auto data = bytes.subspan(*tableAt + pkg::kDataOffset, pkg::kDataSize);
        const PackageCheck check =
            CheckPackage(data, bytes.size(), [bytes](std::uint64_t offset, std::span<unsigned char> out) {
                std::memcpy(out.data(), bytes.data() + offset, out.size());
                return true;
            });
        if (brand.status == BrandStatus::Filled && check.Sound()) {
            edition.emplace();
            edition->packageId = ReadHeaderWord(data, pkg::kPackageIdWord);
            edition->title = brand.title;
            for (const PackageEntry& entry : check.entries)
                if (IsCoursePart(entry.name))
                    edition->partNames.push_back(entry.name);
        }
    }
    if (!edition) {
        ShowFormattedError(messenger, kNotAPackageToUpdate, path);
        return std::nullopt;
    }
    if (edition->title != TitleShownFor(title)) {
        ShowFormattedError(messenger, kOtherTitleToUpdate, path);
        return std::nullopt;
    }
    return edition;
}

std::string KeptReadersMessage(const Edition& edition)
{
    return FormatMessageText(FormatMessageText(kKeepsTheReaders, edition.title), LocalDate(edition.packageId));
}

void OrderPartsAfterEdition(std::span<unsigned char> packageData, std::size_t count, const Edition& edition)
{
    std::map<std::string, std::size_t> oldPlace;
    for (std::size_t i = 0; i < edition.partNames.size(); ++i)
        oldPlace.emplace(edition.partNames[i], i);
    WriteHeaderWord(packageData, pkg::kEntryCountWord, static_cast<std::uint32_t>(count));
    const std::vector<PackageEntry> entries = ReadDirectory(packageData);
    std::vector<std::size_t> slots;
    std::vector<PackageEntry> parts;
    for (std::size_t i = 0; i < entries.size() && i < count; ++i) {
        if (IsCoursePart(entries[i].name)) {
            slots.push_back(i);
            parts.push_back(entries[i]);
        }
    }
    const auto place = [&oldPlace](const PackageEntry& entry) {
        const auto it = oldPlace.find(entry.name);
        return it == oldPlace.end() ? oldPlace.size() : it->second;
    };
    std::stable_sort(parts.begin(), parts.end(),
                     [&place](const PackageEntry& a, const PackageEntry& b) { return place(a) < place(b); });
    for (std::size_t i = 0; i < slots.size(); ++i)
        WritePackageEntry(packageData, slots[i], parts[i].offset, parts[i].size, parts[i].name);
}

} // namespace kv
