#include "stub/runtime/package_loader.h"

#include "stub/runtime/release_schedule.h"

#include "common/file_io.h"
#include "common/messenger.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace kv {

namespace {

constexpr std::string_view kFrontPageName = "PackageIndex1.html";
constexpr std::string_view kContentsPageName = "PackageIndex2.html";
constexpr std::string_view kHelpPageName = "help.html";
constexpr std::string_view kProductsTag = "REPLACEPRODUCTS";
constexpr std::string_view kAffiliateTag = "AAAA";

// Extracted files are for this user's eyes only.
constexpr mode_t kExtractedFileMode = 0600;

// The stored bytes as text: a page ends at its first zero byte.
std::string_view StoredText(const FileBuffer& file, const PackageEntry& entry)
{
    const char* start = reinterpret_cast<const char*>(file.data() + entry.offset);
    const void* zero = std::memchr(start, 0, entry.size);
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - start) : entry.size;
    return {start, length};
}

bool WriteImage(const std::string& path, std::span<const unsigned char> bytes)
{
    ::unlink(path.c_str()); // whatever was there goes; failure is no matter
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          kExtractedFileMode);
    if (fd < 0)
        return false;
    const bool ok = WriteAllBytes(fd, bytes.data(), bytes.size());
    return ::close(fd) == 0 && ok;
}

enum class PageKind { Ordinary, Front, Contents };

class PackageWriter {
public:
    PackageWriter(IMessenger& messenger, const PackageLoadSettings& settings,
                  std::span<const PackageEntry> entries, std::int32_t days)
        : m_messenger(messenger), m_settings(settings), m_entries(entries), m_days(days)
    {
    }

    bool WritePage(const FileBuffer& file, const PackageEntry& entry, PageKind kind,
                   const std::string& path)
    {
        try {
            std::string text(StoredText(file, entry));
            if (kind == PageKind::Contents) {
                if (!m_bListBuilt) {
                    m_strList = BuildProductList(m_entries, m_days, m_settings.acceptance, m_settings.now);
                    m_bListBuilt = true;
                }
                if (ReplaceAllInPlace(text, kProductsTag, m_strList) == 0) {
                    m_messenger.ShowError(std::string(kNoReplaceProductsTag));
                    return false;
                }
            }
            if (m_settings.affiliateId != kAffiliateTag)
                ReplaceAllInPlace(text, kAffiliateTag, m_settings.affiliateId);
            return WriteWholeFile(m_messenger, path, text, WriteOptions{kExtractedFileMode, true});
        } catch (const std::bad_alloc&) {
            m_messenger.ShowError(std::string(kInsufficientMemory));
            return false;
        }
    }

private:
    IMessenger& m_messenger;
    const PackageLoadSettings& m_settings;
    std::span<const PackageEntry> m_entries;
    std::int32_t m_days;
    bool m_bListBuilt = false;
    std::string m_strList;
};

} // namespace

std::string GetAppFolder(IMessenger& messenger, const std::string& exePath)
{
    std::string folder = GetFolderOfPath(exePath);
    if (folder.empty())
        ShowFormattedError(messenger, kCannotDetermineFilePath, exePath);
    return folder;
}

bool IsSafeEntryName(const PackageEntry& entry)
{
    return entry.terminated && !entry.name.empty() && entry.name != "." && entry.name != ".." &&
           entry.name.find('/') == std::string::npos;
}

std::vector<PackageEntry> ReadDirectory(std::span<const unsigned char> tableData)
{
    std::vector<PackageEntry> entries;
    if (tableData.size() < pkg::kDataSize)
        return entries;
    std::size_t count = ReadHeaderWord(tableData, pkg::kEntryCountWord);
    if (count > pkg::kSlotCount)
        count = pkg::kSlotCount;
    entries.reserve(count);
    for (std::size_t slot = 0; slot < count; ++slot)
        entries.push_back(ReadPackageEntry(tableData, slot));
    return entries;
}

std::optional<PackagePages> LoadPackageFiles(IMessenger& messenger,
                                             std::span<const unsigned char> tableData,
                                             const std::string& exePath,
                                             const PackageLoadSettings& settings)
{
    auto refuse = [&](std::string_view message) -> std::optional<PackagePages> {
        messenger.ShowError(std::string(message));
        return std::nullopt;
    };

    if (tableData.size() < pkg::kDataSize || IsNotMerged(tableData))
        return refuse(kStubNotMerged);
    const std::uint32_t entryCount = ReadHeaderWord(tableData, pkg::kEntryCountWord);
    if (entryCount == 0)
        return refuse(kNoProductFiles);
    if (PackageChecksum(tableData) != ReadHeaderWord(tableData, pkg::kChecksumWord))
        return refuse(kChecksumMismatch);
    if (entryCount > pkg::kSlotCount)
        return refuse(kTooManyEntries);
    const auto days = static_cast<std::int32_t>(ReadHeaderWord(tableData, pkg::kDaysBetweenPartsWord));

    const std::vector<PackageEntry> entries = ReadDirectory(tableData);
    for (const auto& entry : entries)
        if (!IsSafeEntryName(entry))
            return refuse(kBadEntryName);

    // Without a folder the bare name still names a file, in the current directory.
    const std::string ownFile = GetAppFolder(messenger, exePath) + GetFileNameOfPath(exePath);
    std::optional<FileBuffer> file = ReadWholeFile(messenger, ownFile);
    if (!file)
        return std::nullopt;
    for (const auto& entry : entries)
        if (entry.offset > file->size() || entry.size > file->size() - entry.offset)
            return refuse(kEntryOutsideFile);

    PackagePages pages;
    PackageWriter writer(messenger, settings, entries, days);
    for (const auto& entry : entries) {
        const std::string path = settings.extractFolder + entry.name;
        const std::string extension = GetExtensionOfPath(entry.name);
        if (entry.name == kFrontPageName || entry.name == kContentsPageName) {
            const bool contents = entry.name == kContentsPageName;
            if (!writer.WritePage(*file, entry, contents ? PageKind::Contents : PageKind::Front, path))
                return std::nullopt;
            (contents ? pages.contentsPage : pages.frontPage) = path;
        } else if (extension == ".html" || extension == ".htm") {
            if (entry.name == kHelpPageName)
                pages.helpPage = path;
            if (!writer.WritePage(*file, entry, PageKind::Ordinary, path))
                return std::nullopt;
        } else if (extension == ".jpg" || extension == ".gif") {
            if (!WriteImage(path, file->bytes().subspan(entry.offset, entry.size)))
                return refuse(kUnableToCreateTempFiles);
        }
        // Every other file stays inside the package.
    }
    if (pages.frontPage.empty())
        pages.frontPage = pages.contentsPage;
    return pages;
}

} // namespace kv
