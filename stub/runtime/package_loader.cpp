#include "stub/runtime/package_loader.h"

#include "stub/runtime/extract_folder.h"
#include "stub/runtime/release_schedule.h"

#include "common/file_io.h"
#include "common/package_contract.h"
#include "common/package_messages.h"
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

std::span<const unsigned char> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Writes name into the folder through its descriptor.
bool WriteExtracted(ExtractFolder& folder, const std::string& name, std::span<const unsigned char> bytes)
{
    const int fd = folder.CreateFile(name);
    if (fd < 0)
        return false;
    const bool ok = WriteAllBytes(fd, bytes.data(), bytes.size());
    return folder.CloseFile(fd) && ok;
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
            std::string text(StoredPageText(file.bytes().subspan(entry.offset, entry.size)));
            if (kind == PageKind::Contents) {
                if (!m_bListBuilt) {
                    m_strList = BuildProductList(m_entries, m_days, m_settings.acceptance, m_settings.now);
                    m_bListBuilt = true;
                }
                // The package check has seen at least one tag, and not too many.
                ReplaceAllInPlace(text, kProductsTag, m_strList);
            }
            if (m_settings.affiliateId != kAffiliateTag)
                ReplaceAllInPlace(text, kAffiliateTag, m_settings.affiliateId);
            if (WriteExtracted(*m_settings.folder, entry.name, AsBytes(text)))
                return true;
            ShowFormattedError(m_messenger, kFailedToWriteFile, path);
            return false;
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

std::optional<PackagePages> LoadPackageFiles(IMessenger& messenger,
                                             std::span<const unsigned char> tableData,
                                             const std::string& exePath,
                                             const PackageLoadSettings& settings)
{
    auto refuse = [&](std::string_view message) -> std::optional<PackagePages> {
        messenger.ShowError(std::string(message));
        return std::nullopt;
    };

    const PackageCheck table = CheckPackageTable(tableData);
    if (!table.Sound())
        return refuse(table.message);

    // Without a folder the bare name still names a file, in the current directory.
    const std::string ownFile = GetAppFolder(messenger, exePath) + GetFileNameOfPath(exePath);
    std::optional<FileBuffer> file = ReadWholeFile(messenger, ownFile);
    if (!file)
        return std::nullopt;
    const PackageCheck check =
        CheckPackageFile(table, file->size(), [&file](std::uint64_t offset, std::span<unsigned char> out) {
            std::memcpy(out.data(), file->data() + offset, out.size());
            return true;
        });
    if (!check.Sound())
        return refuse(check.message);
    const std::vector<PackageEntry>& entries = check.entries;
    const std::int32_t days = check.days;

    PackagePages pages;
    PackageWriter writer(messenger, settings, entries, days);
    for (const auto& entry : entries) {
        const std::string path = settings.folder->Path() + entry.name;
        const StoredKind kind = ClassifyStoredFile(entry.name);
        if (entry.name == kFrontPageName || entry.name == kContentsPageName) {
            const bool contents = entry.name == kContentsPageName;
            if (!writer.WritePage(*file, entry, contents ? PageKind::Contents : PageKind::Front, path))
                return std::nullopt;
            (contents ? pages.contentsPage : pages.frontPage) = path;
        } else if (kind == StoredKind::Page) {
            if (entry.name == kHelpPageName)
                pages.helpPage = path;
            if (!writer.WritePage(*file, entry, PageKind::Ordinary, path))
                return std::nullopt;
        } else if (kind == StoredKind::Picture) {
            if (!WriteExtracted(*settings.folder, entry.name, file->bytes().subspan(entry.offset, entry.size)))
                return refuse(kUnableToCreateTempFiles);
        }
        // Every other file stays inside the package.
    }
    if (pages.frontPage.empty())
        pages.frontPage = pages.contentsPage;
    return pages;
}

} // namespace kv
