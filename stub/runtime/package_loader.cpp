#include "stub/runtime/package_loader.h"

#include "stub/runtime/copy_pool.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_file.h"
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
// A page made in memory (the contents page at a reload, a part that could
// not be written) is held whole up to the size the servers read a page
// whole at; beyond it the file written serves.
constexpr std::uint64_t kMaxPageInMemory = 64u << 20;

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

} // namespace

enum class PageFault { None, Read, Write, Memory };

class PackageWriter {
public:
    // packageFd: the package file, open for as long as the writer lives.
    PackageWriter(int packageFd, std::string packagePath, std::vector<PackageEntry> entries, std::int32_t days,
                  const PackageLoadSettings& settings)
        : m_packageFd(packageFd), m_packagePath(std::move(packagePath)), m_entries(std::move(entries)),
          m_days(days), m_affiliateId(settings.affiliateId), m_folder(*settings.folder)
    {
    }

    const std::vector<PackageEntry>& Entries() const { return m_entries; }
    std::string ProductList(std::int64_t acceptance, std::int64_t now) const
    {
        return BuildProductList(m_entries, m_days, acceptance, now);
    }
    // The entry whose file a name ends as: the last of that name.
    const PackageEntry* LastEntry(std::string_view name) const
    {
        const auto found = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                        [name](const PackageEntry& entry) { return entry.name == name; });
        return found == m_entries.rend() ? nullptr : &*found;
    }

    // Streams the page through the substitutions into out: the list of
    // parts for the contents page (list, else null), then the affiliate
    // text everywhere (also inside the list). The stored page ends at its
    // first zero byte.
    PageFault StreamPage(const PackageEntry& entry, const std::string* list, const TextSink& out) const
    {
        try {
            TextSink sink = out;
            std::optional<StreamReplacer> affiliate;
            if (m_affiliateId != kAffiliateTag) {
                affiliate.emplace(kAffiliateTag, m_affiliateId, sink);
                sink = [&affiliate](std::string_view piece) { return affiliate->Feed(piece); };
            }
            // The package check has seen at least one tag, and not too many.
            std::optional<StreamReplacer> products;
            if (list != nullptr) {
                products.emplace(kProductsTag, *list, sink);
                sink = [&products](std::string_view piece) { return products->Feed(piece); };
            }

            std::vector<unsigned char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kPageChunk, entry.size)));
            for (std::uint64_t done = 0; done < entry.size;) {
                const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), entry.size - done));
                if (!ReadAllBytesAt(m_packageFd, entry.offset + done, std::span(chunk).first(piece)))
                    return PageFault::Read;
                done += piece;
                const std::string_view text = StoredPageText(std::span(chunk).first(piece));
                if (!sink(text))
                    return PageFault::Write;
                if (text.size() < piece)
                    break; // the page ended at a zero byte
            }
            if ((products && !products->Finish()) || (affiliate && !affiliate->Finish()))
                return PageFault::Write;
            return PageFault::None;
        } catch (const std::bad_alloc&) {
            return PageFault::Memory;
        }
    }

    // The page into its file in the folder.
    PageFault WritePage(const PackageEntry& entry, const std::string* list) const
    {
        try {
            ExtractedFile file(m_folder, entry.name);
            if (!file.valid())
                return PageFault::Write;
            BufferedWriter writer(file.get());
            const PageFault fault =
                StreamPage(entry, list, [&writer](std::string_view piece) { return writer.Write(piece); });
            if (fault != PageFault::None)
                return fault;
            return writer.Flush() && file.Close() ? PageFault::None : PageFault::Write;
        } catch (const std::bad_alloc&) {
            return PageFault::Memory;
        }
    }

    // The page in memory, up to a size a page is read whole at anyway.
    std::optional<std::string> PageText(const PackageEntry& entry, const std::string* list) const
    {
        if (entry.size > kMaxPageInMemory)
            return std::nullopt;
        try {
            std::string page;
            const auto append = [&page](std::string_view piece) {
                page.append(piece);
                return true;
            };
            if (StreamPage(entry, list, append) != PageFault::None)
                return std::nullopt;
            return page;
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }

    // Says what went wrong with the page as loading says it.
    void Report(IMessenger& messenger, PageFault fault, const PackageEntry& entry) const
    {
        switch (fault) {
        case PageFault::None:
            return;
        case PageFault::Read:
            ShowFormattedError(messenger, kUnableToReadFile, m_packagePath);
            return;
        case PageFault::Write:
            ShowFormattedError(messenger, kFailedToWriteFile, m_folder.Path() + entry.name);
            return;
        case PageFault::Memory:
            messenger.ShowError(std::string(kInsufficientMemory));
            return;
        }
    }

    // Pictures go as they are, copied beside the pages by the pool. A name
    // given twice replaces the first file, so that one must be whole first.
    bool WritePicture(const PackageEntry& entry, CopyPool& pool)
    {
        if (!m_pictureNames.insert(entry.name).second)
            pool.Drain();
        const int fd = m_folder.CreateFile(entry.name);
        return fd >= 0 && pool.Add(m_packageFd, entry.offset, entry.size, fd);
    }

private:
    int m_packageFd;
    std::string m_packagePath;
    std::vector<PackageEntry> m_entries;
    std::int32_t m_days;
    std::string m_affiliateId;
    ExtractFolder& m_folder;
    std::set<std::string> m_pictureNames;
};

LoadedPackage::LoadedPackage(std::unique_ptr<PackageWriter> writer) : m_writer(std::move(writer)) {}

LoadedPackage::~LoadedPackage() = default;

std::optional<std::string> LoadedPackage::ContentsPage(std::int64_t acceptance, std::int64_t now) const
{
    const PackageEntry* entry = m_writer->LastEntry(kContentsPageName);
    if (entry == nullptr)
        return std::nullopt;
    try {
        const std::string list = m_writer->ProductList(acceptance, now);
        return m_writer->PageText(*entry, &list);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool LoadedPackage::ExtractPage(const std::string& name) const
{
    const PackageEntry* entry = m_writer->LastEntry(name);
    return entry != nullptr && ClassifyStoredFile(name) == StoredKind::Page &&
           m_writer->WritePage(*entry, nullptr) == PageFault::None;
}

std::optional<std::string> LoadedPackage::PageText(const std::string& name) const
{
    const PackageEntry* entry = m_writer->LastEntry(name);
    if (entry == nullptr || ClassifyStoredFile(name) != StoredKind::Page)
        return std::nullopt;
    return m_writer->PageText(*entry, nullptr);
}

std::string GetAppFolder(IMessenger& messenger, const std::string& exePath)
{
    std::string folder = GetFolderOfPath(exePath);
    if (folder.empty())
        ShowFormattedError(messenger, kCannotDetermineFilePath, exePath);
    return folder;
}

std::optional<PackagePages> LoadPackageFiles(IMessenger& messenger,
                                             std::span<const unsigned char> tableData,
                                             const PackageFile& package,
                                             const PackageLoadSettings& settings,
                                             std::unique_ptr<LoadedPackage>* loaded)
{
    auto refuse = [&](std::string_view message) -> std::optional<PackagePages> {
        messenger.ShowError(std::string(message));
        return std::nullopt;
    };

    const PackageCheck table = CheckPackageTable(tableData);
    if (!table.Sound())
        return refuse(table.message);

    // The name the messages give the package: without a folder, the bare name.
    const std::string ownFile = GetAppFolder(messenger, package.Path()) + GetFileNameOfPath(package.Path());
    // The file is read where it lies, a piece at a time: memory stays small
    // whatever the size of the package.
    const std::optional<std::uint64_t> size = package.Size();
    if (!size) {
        ShowFormattedError(messenger, kUnableToReadFile, ownFile);
        return std::nullopt;
    }
    // Every check comes before the first file is written.
    const int fd = package.Descriptor();
    const PackageCheck check =
        CheckPackageFile(table, *size, [fd](std::uint64_t offset, std::span<unsigned char> out) {
            return ReadAllBytesAt(fd, offset, out);
        });
    if (check.status == PackageStatus::ReadFailed) {
        ShowFormattedError(messenger, kUnableToReadFile, ownFile);
        return std::nullopt;
    }
    if (!check.Sound())
        return refuse(check.message);

    PackagePages pages;
    std::string list;
    try {
        list = BuildProductList(check.entries, check.days, settings.acceptance, settings.now);
        pages.heldBack = PartsToCome(check.entries, check.days, settings.acceptance, settings.now);
    } catch (const std::bad_alloc&) {
        return refuse(kInsufficientMemory);
    }
    auto writer = std::make_unique<PackageWriter>(fd, ownFile, check.entries, check.days, settings);
    const std::vector<PackageEntry>& entries = writer->Entries();
    std::uint64_t storedBytes = 0;
    for (const auto& entry : entries)
        storedBytes += entry.size;
    CopyPool pictures([&settings](int pictureFd) { return settings.folder->CloseFile(pictureFd); },
                      CopyPool::ThreadsFor(storedBytes));
    for (const auto& entry : entries) {
        const StoredKind kind = ClassifyStoredFile(entry.name);
        if (entry.name == kFrontPageName || entry.name == kContentsPageName) {
            const bool contents = entry.name == kContentsPageName;
            if (const PageFault fault = writer->WritePage(entry, contents ? &list : nullptr); fault != PageFault::None) {
                writer->Report(messenger, fault, entry);
                return std::nullopt;
            }
            (contents ? pages.contentsPage : pages.frontPage) = entry.name;
        } else if (kind == StoredKind::Page) {
            if (entry.name == kHelpPageName)
                pages.helpPage = entry.name;
            // A part still to come stays inside the package until its day.
            if (pages.heldBack.count(entry.name) != 0)
                continue;
            if (const PageFault fault = writer->WritePage(entry, nullptr); fault != PageFault::None) {
                writer->Report(messenger, fault, entry);
                return std::nullopt;
            }
        } else if (kind == StoredKind::Picture || kind == StoredKind::Asset) {
            if (!writer->WritePicture(entry, pictures)) {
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
    // Only pages are held back; the other parts were never written.
    for (auto name = pages.heldBack.begin(); name != pages.heldBack.end();)
        name = ClassifyStoredFile(*name) == StoredKind::Page ? std::next(name) : pages.heldBack.erase(name);
    if (loaded != nullptr)
        *loaded = std::make_unique<LoadedPackage>(std::move(writer));
    return pages;
}

} // namespace kv
