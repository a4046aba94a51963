#include "stub/runtime/package_loader.h"

#include "stub/runtime/copy_pool.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/release_schedule.h"

#include "common/file_io.h"
#include "common/package_contract.h"
#include "common/package_messages.h"
#include "common/messenger.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <set>

namespace kv {

namespace {

// Pages are read in pieces of this size, so a page of any size needs only
// this much memory; pictures are copied file to file (CopyPool).
constexpr std::size_t kPageChunk = 256u << 10;

// Closes the file through the folder on every path, so that the folder
// knows what the file became and exit deletes it, half-written or not.
class ExtractedFile {
public:
    ExtractedFile(ExtractFolder& folder, const std::string& name) : m_folder(folder), m_fd(folder.CreateFile(name)) {}
    ~ExtractedFile() { Close(); }
    ExtractedFile(const ExtractedFile&) = delete;
    ExtractedFile& operator=(const ExtractedFile&) = delete;
    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    bool Close()
    {
        const bool ok = m_fd < 0 || m_folder.CloseFile(m_fd);
        m_fd = -1;
        return ok;
    }

private:
    ExtractFolder& m_folder;
    int m_fd;
};

using TextSink = std::function<bool(std::string_view)>;

// Replaces every tag in a stream of text as ReplaceAll does on the whole
// text: left to right, not overlapping, the inserted text not rescanned. Only
// the tail that could begin a tag is held back between pieces.
class StreamReplacer {
public:
    StreamReplacer(std::string_view tag, std::string_view with, TextSink out)
        : m_tag(tag), m_with(with), m_out(std::move(out))
    {
    }
    bool Feed(std::string_view piece)
    {
        m_pending.append(piece);
        std::size_t from = 0;
        for (std::size_t at = m_pending.find(m_tag); at != std::string::npos; at = m_pending.find(m_tag, from)) {
            if (!Emit(from, at - from) || !m_out(m_with))
                return false;
            from = at + m_tag.size();
        }
        const std::size_t keep = std::min(m_pending.size() - from, m_tag.size() - 1);
        const std::size_t sendEnd = m_pending.size() - keep;
        if (!Emit(from, sendEnd - from))
            return false;
        m_pending.erase(0, sendEnd);
        return true;
    }
    bool Finish()
    {
        const bool ok = Emit(0, m_pending.size());
        m_pending.clear();
        return ok;
    }

private:
    bool Emit(std::size_t from, std::size_t length)
    {
        return length == 0 || m_out(std::string_view(m_pending).substr(from, length));
    }

    std::string_view m_tag;
    std::string_view m_with;
    TextSink m_out;
    std::string m_pending;
};

// Gathers small pieces into writes of a useful size.
class BufferedWriter {
public:
    explicit BufferedWriter(int fd) : m_fd(fd) { m_buffer.reserve(kPageChunk); }
    bool Write(std::string_view piece)
    {
        if (m_buffer.size() + piece.size() > kPageChunk && !Flush())
            return false;
        if (piece.size() >= kPageChunk)
            return WriteAllBytes(m_fd, piece.data(), piece.size());
        m_buffer.append(piece);
        return true;
    }
    bool Flush()
    {
        const bool ok = WriteAllBytes(m_fd, m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return ok;
    }

private:
    int m_fd;
    std::string m_buffer;
};

enum class PageKind { Ordinary, Front, Contents };

class PackageWriter {
public:
    PackageWriter(IMessenger& messenger, const PackageLoadSettings& settings, int packageFd,
                  std::string packagePath, std::span<const PackageEntry> entries, std::int32_t days)
        : m_messenger(messenger), m_settings(settings), m_packageFd(packageFd),
          m_packagePath(std::move(packagePath)), m_entries(entries), m_days(days)
    {
    }

    // Streams the page through the substitutions into its file: the list of
    // parts for the contents page, then the affiliate text everywhere (also
    // inside the list). The stored page ends at its first zero byte.
    bool WritePage(const PackageEntry& entry, PageKind kind, const std::string& path)
    {
        try {
            if (kind == PageKind::Contents && !m_listBuilt) {
                m_list = BuildProductList(m_entries, m_days, m_settings.acceptance, m_settings.now);
                m_listBuilt = true;
            }
            ExtractedFile file(*m_settings.folder, entry.name);
            if (!file.valid())
                return WriteFailed(path);
            BufferedWriter writer(file.get());
            TextSink sink = [&writer](std::string_view piece) { return writer.Write(piece); };
            std::optional<StreamReplacer> affiliate;
            if (m_settings.affiliateId != kAffiliateTag) {
                affiliate.emplace(kAffiliateTag, m_settings.affiliateId, sink);
                sink = [&affiliate](std::string_view piece) { return affiliate->Feed(piece); };
            }
            // The package check has seen at least one tag, and not too many.
            std::optional<StreamReplacer> products;
            if (kind == PageKind::Contents) {
                products.emplace(kProductsTag, m_list, sink);
                sink = [&products](std::string_view piece) { return products->Feed(piece); };
            }

            std::vector<unsigned char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kPageChunk, entry.size)));
            for (std::uint64_t done = 0; done < entry.size;) {
                const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), entry.size - done));
                if (!ReadAllBytesAt(m_packageFd, entry.offset + done, std::span(chunk).first(piece))) {
                    ShowFormattedError(m_messenger, kUnableToReadFile, m_packagePath);
                    return false;
                }
                done += piece;
                const std::string_view text = StoredPageText(std::span(chunk).first(piece));
                if (!sink(text))
                    return WriteFailed(path);
                if (text.size() < piece)
                    break; // the page ended at a zero byte
            }
            if ((products && !products->Finish()) || (affiliate && !affiliate->Finish()) || !writer.Flush() ||
                !file.Close())
                return WriteFailed(path);
            return true;
        } catch (const std::bad_alloc&) {
            m_messenger.ShowError(std::string(kInsufficientMemory));
            return false;
        }
    }

    // Pictures go as they are, copied beside the pages by the pool. A name
    // given twice replaces the first file, so that one must be whole first.
    bool WritePicture(const PackageEntry& entry, CopyPool& pool)
    {
        if (!m_pictureNames.insert(entry.name).second)
            pool.Drain();
        const int fd = m_settings.folder->CreateFile(entry.name);
        return fd >= 0 && pool.Add(m_packageFd, entry.offset, entry.size, fd);
    }

private:
    bool WriteFailed(const std::string& path)
    {
        ShowFormattedError(m_messenger, kFailedToWriteFile, path);
        return false;
    }

    IMessenger& m_messenger;
    const PackageLoadSettings& m_settings;
    int m_packageFd;
    std::string m_packagePath;
    std::span<const PackageEntry> m_entries;
    std::int32_t m_days;
    bool m_listBuilt = false;
    std::string m_list;
    std::set<std::string> m_pictureNames;
};

// The package file, open for reading while the package loads.
class PackageFile {
public:
    explicit PackageFile(const std::string& path) : m_opened(OpenRegularFile(path)) {}
    ~PackageFile()
    {
        if (m_opened)
            CloseDescriptor(m_opened->fd);
    }
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    bool ok() const { return m_opened.has_value(); }
    int fd() const { return m_opened ? m_opened->fd : -1; }
    std::uint64_t size() const { return m_opened ? m_opened->size : 0; }

private:
    std::optional<OpenedFile> m_opened;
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
    // The file is read where it lies, a piece at a time: memory stays small
    // whatever the size of the package.
    const PackageFile file(ownFile);
    if (!file.ok()) {
        ShowFormattedError(messenger, kUnableToReadFile, ownFile);
        return std::nullopt;
    }
    // Every check comes before the first file is written.
    const PackageCheck check =
        CheckPackageFile(table, file.size(), [&file](std::uint64_t offset, std::span<unsigned char> out) {
            return ReadAllBytesAt(file.fd(), offset, out);
        });
    if (check.status == PackageStatus::ReadFailed) {
        ShowFormattedError(messenger, kUnableToReadFile, ownFile);
        return std::nullopt;
    }
    if (!check.Sound())
        return refuse(check.message);
    const std::vector<PackageEntry>& entries = check.entries;

    PackagePages pages;
    PackageWriter writer(messenger, settings, file.fd(), ownFile, entries, check.days);
    std::uint64_t storedBytes = 0;
    for (const auto& entry : entries)
        storedBytes += entry.size;
    CopyPool pictures([&settings](int fd) { return settings.folder->CloseFile(fd); },
                      CopyPool::ThreadsFor(storedBytes));
    for (const auto& entry : entries) {
        const std::string path = settings.folder->Path() + entry.name;
        const StoredKind kind = ClassifyStoredFile(entry.name);
        if (entry.name == kFrontPageName || entry.name == kContentsPageName) {
            const bool contents = entry.name == kContentsPageName;
            if (!writer.WritePage(entry, contents ? PageKind::Contents : PageKind::Front, path))
                return std::nullopt;
            (contents ? pages.contentsPage : pages.frontPage) = path;
        } else if (kind == StoredKind::Page) {
            if (entry.name == kHelpPageName)
                pages.helpPage = path;
            if (!writer.WritePage(entry, PageKind::Ordinary, path))
                return std::nullopt;
        } else if (kind == StoredKind::Picture || kind == StoredKind::Asset) {
            if (!writer.WritePicture(entry, pictures)) {
                pictures.Finish();
                return refuse(kUnableToCreateTempFiles);
            }
        }
        // Every other file stays inside the package.
    }
    if (!pictures.Finish())
        return refuse(kUnableToCreateTempFiles);
    if (pages.frontPage.empty())
        pages.frontPage = pages.contentsPage;
    return pages;
}

} // namespace kv
