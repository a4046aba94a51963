#include "builder/app/core/package_builder.h"
#include "builder/app/core/package_edition.h"
#include "builder/app/core/silent_messenger.h"
#include "common/package_contract.h"
#include "common/owned_fd.h"

#include "builder/app/core/input_validation.h"
#include "builder/app/core/settings_file.h"
#include "builder/app/core/stub_image.h"
#include "builder/app/core/stub_version.h"
#include "builder/convert/article_page.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/index_pages.h"
#include "builder/convert/markdown_article.h"
#include "builder/convert/markdown_bounds.h"
#include "builder/convert/page_templates.h"
#include "builder/convert/single_text_splitter.h"
#include "builder/convert/source_kind.h"
#include "builder/convert/source_scan.h"
#include "common/brand_table.h"
#include "common/clock.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/package_table.h"
#include "common/path_utils.h"
#include "common/profile_store.h"
#include "common/text_ops.h"
#include "common/windows_name.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kv {

namespace {

constexpr std::string_view kInsufficientMemoryToBuild = "Insufficient memory to build package";
constexpr std::string_view kNoExtension = "File \"%s\" does not have a file extension";
constexpr std::string_view kNameTooLong = "The name of file \"%s\" is too long (max 90 characters)";
// A converted file's page is named after it with ".html", which can be
// longer than the file's own name: the author is told about the file they have.
constexpr std::string_view kSourceNameTooLong =
    "The name of file \"%s\" is too long (max %d characters for a %e file)";
constexpr std::string_view kTooManyFiles = "There are too many files (maximum is %d)";
constexpr std::string_view kTooManyParts = "There are too many parts in the course (maximum is %d)";
constexpr std::string_view kUnsupportedHead =
    "The folder should only contain text/HTML files and optionally image files\n\nFile ";
constexpr std::string_view kUnsupportedTail = " is not a supported file type";
constexpr std::string_view kSaveInSourceFolder =
    "You cannot save the package .exe file in the folder that holds the original package files\n\n"
    "Please save the package .exe file somewhere else";
constexpr std::string_view kPartNameFormat = "Part %d.txt";
// Two pages of one name would overwrite each other when the package is
// opened, and one article would be lost from the contents list.
constexpr std::string_view kDuplicatePage =
    "The package would hold two pages called \"%s\"\n\nPlease rename the file that becomes this page";

// A package's names must hold on every system: a Linux package's pages may
// be copied to a Windows disk, and one folder makes both kinds of package.
constexpr std::string_view kRenameForEverySystem =
    "\n\nPlease rename the file: the names in a package must work on Windows too";

constexpr std::array<std::string_view, 3> kSkippedNames{kSettingsFileName, "help.html", "help.htm"};
constexpr mode_t kPackageMode = 0755; // the reader runs the package

std::string WithNumber(std::string_view format, int number)
{
    return ReplaceAll(format, "%d", std::to_string(number));
}

// A course file stored as it is: open from the moment it was measured, so
// that the bytes copied are those of the file the directory describes, and
// copied inside the kernel when the package is written.
class StoredSource {
public:
    StoredSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    StoredSource(StoredSource&& other, std::uint64_t size) noexcept : StoredSource(std::move(other)) { m_size = size; }
    StoredSource(StoredSource&&) noexcept = default;
    StoredSource& operator=(StoredSource&&) noexcept = default;
    int fd() const { return m_fd.Get(); }
    std::uint64_t size() const { return m_size; }

private:
    OwnedFd m_fd;
    std::uint64_t m_size;
};

// A file to be stored as it is, open on fd (-1: not opened, message
// shown); "Unable to read file: %s" and nullopt when it is not a regular
// file. Only its size is read now.
std::optional<StoredSource> StoredFromOpen(IMessenger& messenger, int fd, const std::string& path)
{
    if (fd < 0)
        return std::nullopt;
    StoredSource source(fd, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ShowFormattedError(messenger, kUnableToReadFile, path);
        return std::nullopt;
    }
    return StoredSource(std::move(source), static_cast<std::uint64_t>(st.st_size));
}

// A course file to be stored as it is.
std::optional<StoredSource> OpenStoredSource(IMessenger& messenger, const SourceFileTable& table,
                                             const std::string& name)
{
    return StoredFromOpen(messenger, OpenSourceFile(messenger, table, name), table.SourceFolder + name);
}

// The stored files in directory order: generated pages in memory, course
// files stored as they are still in their own files, and the directory slots
// they were given. They go to the package straight from where they lie, so
// memory holds the pages only, whatever the size of the course.
class Assembly {
public:
    Assembly(std::span<const PackageStub> stubs, int& entryCount, IMessenger& messenger)
        : m_stubs(stubs), m_entryCount(entryCount), m_messenger(messenger)
    {
        m_entryCount = 0;
    }

    // source: the author's file the entry comes from, "" for the
    // package's own pages.
    bool Add(std::string_view name, std::string content, std::string_view source = {})
    {
        return Add(name, Chunk(std::move(content)), source);
    }
    bool Add(std::string_view name, FileBuffer content, std::string_view source = {})
    {
        return Add(name, Chunk(std::move(content)), source);
    }
    bool Add(std::string_view name, StoredSource content, std::string_view source = {})
    {
        return Add(name, Chunk(std::move(content)), source);
    }

    // Writes stub and stored files back to back. The stored bytes are used
    // up: a second attempt needs a new build.
    bool Write(const std::string& path, const StubImage& stub)
    {
        std::vector<FilePiece> pieces;
        pieces.reserve(m_chunks.size() + 3);
        stub.AppendPieces(pieces);
        for (const auto& chunk : m_chunks) {
            if (const auto* source = std::get_if<StoredSource>(&chunk))
                pieces.push_back(FilePiece{{}, source->fd(), 0, source->size()});
            else
                pieces.push_back(FilePiece{Bytes(chunk)});
        }
        const bool ok = WritePiecesAtomically(path, pieces, kPackageMode);
        m_chunks.clear();
        if (!ok)
            ShowFormattedError(m_messenger, kFailedToWriteFile, path);
        return ok;
    }

private:
    using Chunk = std::variant<std::string, FileBuffer, StoredSource>;

    // The bytes of a chunk held in memory.
    static std::span<const unsigned char> Bytes(const Chunk& chunk)
    {
        if (const auto* text = std::get_if<std::string>(&chunk))
            return {reinterpret_cast<const unsigned char*>(text->data()), text->size()};
        if (const auto* buffer = std::get_if<FileBuffer>(&chunk))
            return buffer->bytes();
        return {};
    }
    static std::uint64_t Size(const Chunk& chunk)
    {
        if (const auto* source = std::get_if<StoredSource>(&chunk))
            return source->size();
        return Bytes(chunk).size();
    }

    // Where an entry came from, as a message names it.
    static std::string Origin(std::string_view name, std::string_view source)
    {
        if (source.empty())
            return "the package's own \"" + std::string(name) + "\"";
        if (source == name)
            return "file \"" + std::string(source) + "\"";
        return "\"" + std::string(name) + "\" (the page of file \"" + std::string(source) + "\")";
    }

    // A name Windows cannot hold, or one it takes for an earlier entry's.
    bool RefuseForeignName(std::string_view name, std::string_view source)
    {
        const std::string why = WhyNotWindowsName(name);
        if (!why.empty()) {
            std::string message = source == name || source.empty()
                                      ? "The name of file \"" + std::string(name) + "\" cannot be used on Windows: "
                                      : "File \"" + std::string(source) + "\" becomes the page \"" +
                                            std::string(name) + "\", a name that cannot be used on Windows: ";
            m_messenger.ShowError(message + why + std::string(kRenameForEverySystem));
            return true;
        }
        const auto [earlier, fresh] = m_keys.try_emplace(WindowsNameKey(name), std::string(name), std::string(source));
        if (fresh || earlier->second.first == name)
            return false; // the same name again is the repeat rules' to judge
        m_messenger.ShowError(
            "Windows takes " + Origin(name, source) + " and " + Origin(earlier->second.first, earlier->second.second) +
            " for one file: their names differ only in letter case\n\nPlease rename one of the files");
        return true;
    }

    bool Add(std::string_view name, Chunk content, std::string_view source)
    {
        // Names and slots are checked by the callers with their own
        // messages; these hold for entries no caller checks (advert images).
        if (name.size() > pkg::kMaxNameLength) {
            ShowFormattedError(m_messenger, kNameTooLong, name);
            return false;
        }
        if (m_entryCount < 0 || static_cast<std::size_t>(m_entryCount) >= pkg::kSlotCount) {
            m_messenger.ShowError(WithNumber(kTooManyFiles, kTooManyFilesShown));
            return false;
        }
        if (RefuseForeignName(name, source))
            return false;
        if (ClassifyStoredFile(name) == StoredKind::Page && !m_pageNames.emplace(name).second) {
            ShowFormattedError(m_messenger, kDuplicatePage, name);
            return false;
        }
        const std::uint64_t size = Size(content);
        // Offsets and sizes are 32-bit words in the directory.
        for (const PackageStub& target : m_stubs) {
            if (std::uint64_t{target.stub->length} + m_appended + size > UINT32_MAX) {
                m_messenger.ShowError(std::string(kInsufficientMemoryToBuild));
                return false;
            }
        }
        // Each stub's directory counts from its own length.
        for (const PackageStub& target : m_stubs)
            WritePackageEntry(target.stub->PackageData(), static_cast<std::size_t>(m_entryCount),
                              static_cast<std::uint32_t>(target.stub->length + m_appended),
                              static_cast<std::uint32_t>(size), name);
        m_chunks.push_back(std::move(content));
        m_names.emplace_back(name);
        m_appended += size;
        ++m_entryCount;
        return true;
    }

public:
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::span<const PackageStub> m_stubs;
    int& m_entryCount;
    IMessenger& m_messenger;
    std::vector<Chunk> m_chunks;
    std::vector<std::string> m_names;
    std::uint64_t m_appended = 0;
    // Images may repeat: an advert image is stored twice. The front page is
    // taken from the start: an article that became it would be shown first
    // and drop out of the contents list.
    std::unordered_set<std::string> m_pageNames{std::string(kFrontPageName)};
    // Every name so far by its Windows key: the name and its source file.
    std::unordered_map<std::string, std::pair<std::string, std::string>> m_keys;
};

bool HasFreeSlot(int entryCount) { return entryCount < static_cast<int>(pkg::kSlotCount); }

bool RefuseReservedName(IMessenger& messenger, const std::string& folder, std::string_view name)
{
    if (!FileExists(folder + std::string(name)))
        return false;
    messenger.ShowError("Packages cannot contain a file called " + std::string(name));
    return true;
}

// The names the contents page counts as course parts. Create has written the
// settings file into the folder just before the scan, and the build skips
// it, so it must not count: else no folder could be refused for holding no
// course part.
SourceFileTable WithoutSettingsFile(const SourceFileTable& table)
{
    SourceFileTable candidates;
    candidates.SourceFolder = table.SourceFolder;
    candidates.entries.reserve(table.entries.size());
    for (const std::string& name : table.entries)
        if (name != kSettingsFileName)
            candidates.entries.push_back(name);
    return candidates;
}

// An advert image, stored as it is under its own file name. One named by a
// folder's settings file is taken only from inside the course folder.
bool AddAdvertImage(Assembly& assembly, IMessenger& messenger, const std::string& path, ValueOrigin origin,
                    const std::string& folder)
{
    if (path.empty())
        return true;
    int fd = -1;
    if (origin == ValueOrigin::FolderSettings)
        fd = OpenFileInsideFolder(messenger, path, folder);
    else if ((fd = OpenForReading(path)) < 0)
        ShowFormattedError(messenger, kUnableToReadFile, path);
    auto source = StoredFromOpen(messenger, fd, path);
    const std::string name = GetFileNameOfPath(path);
    return source && assembly.Add(name, std::move(*source), name);
}

// The file whose page name (pageNameLength characters) would not fit,
// named as the author knows it.
bool RefuseLongSourceName(IMessenger& messenger, const std::string& name, std::size_t pageNameLength)
{
    const std::size_t longest = pkg::kMaxNameLength - std::min(pageNameLength - name.size(), pkg::kMaxNameLength);
    // The name goes in last, so nothing in it is read as a slot.
    std::string message = ReplaceAll(kSourceNameTooLong, "%d", std::to_string(longest));
    message = ReplaceAll(message, "%e", GetExtensionOfPath(name));
    ShowFormattedError(messenger, message, name);
    return false;
}

// A course file on its way into the package: stored as it is, or a page
// whose links to other articles are pointed at their pages once every
// article's page name is known.
struct PendingEntry {
    std::string name;
    std::variant<StoredSource, std::string> content;
    std::string source; // the author's file it comes from
};

// A Markdown article's size before it is read: one too large for the
// converter is refused without holding it in memory.
bool MarkdownSizeAllowed(IMessenger& messenger, const SourceFileTable& table, const std::string& name)
{
    const int fd = OpenSourceFile(messenger, table, name);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool measured = ::fstat(fd, &info) == 0;
    ::close(fd);
    return !measured || CheckMarkdownSize(messenger, name, static_cast<std::uint64_t>(info.st_size));
}

// The course folder's files in table order. courseText receives the one text
// file of a single-text course, and splitCourse says it was found; course
// receives what the review of the course needs.
bool AddSourceFiles(Assembly& assembly, BuilderState& state, const SourceFileTable& table,
                    bool singleTextMode, const int& entryCount, IMessenger& messenger,
                    std::string& courseText, bool& splitCourse, GatheredCourse& course)
{
    const std::string& folder = table.SourceFolder;
    std::vector<PendingEntry> pending;
    // Slots are counted as the files come; the entries go in after the loop.
    int counted = entryCount;
    const auto add = [&](std::string name, auto content, const std::string& source) {
        pending.push_back({std::move(name), std::move(content), source});
        ++counted;
    };
    for (const std::string& name : table.entries) {
        if (std::find(kSkippedNames.begin(), kSkippedNames.end(), name) != kSkippedNames.end())
            continue;
        if (folder + name == state.AdvertImagePath)
            continue; // already stored with the advert images
        if (!Contains(name, ".")) {
            ShowFormattedError(messenger, kNoExtension, name);
            return false;
        }
        const SourceKind kind = ClassifySourceFile(name);
        // A text article's page takes ".html" for its ".txt", one more character.
        if (kind == SourceKind::TextArticle && name.size() + 1 > pkg::kMaxNameLength)
            return RefuseLongSourceName(messenger, name, name.size() + 1);
        if (name.size() > pkg::kMaxNameLength) {
            ShowFormattedError(messenger, kNameTooLong, name);
            return false;
        }
        if (!HasFreeSlot(counted)) {
            messenger.ShowError(WithNumber(kTooManyFiles, kTooManyFilesShown));
            return false;
        }
        if (kind == SourceKind::Unsupported) {
            messenger.ShowError(std::string(kUnsupportedHead) + "\"" + name + "\"" + std::string(kUnsupportedTail));
            return false;
        }
        if (kind != SourceKind::TextArticle && kind != SourceKind::MarkdownArticle) {
            // Pages, pictures and the files pages use are stored as they are.
            auto source = OpenStoredSource(messenger, table, name);
            if (!source)
                return false;
            course.files.push_back(name);
            add(name, std::move(*source), name);
            continue;
        }
        if (kind == SourceKind::MarkdownArticle && !MarkdownSizeAllowed(messenger, table, name))
            return false;
        auto file = ReadSourceFile(messenger, table, name);
        if (!file)
            return false;
        // A lone text file that reads like an autoresponder course (or is
        // blank) is split, and the split refuses what it cannot use; any
        // other lone text file is one article.
        if (kind == SourceKind::TextArticle && singleTextMode && IsSplitCourseText(file->text())) {
            courseText = std::string(file->text());
            splitCourse = true;
            course.files.push_back(name);
            continue;
        }
        std::string entryName = name;
        std::optional<std::string> page =
            kind == SourceKind::TextArticle
                ? MakeArticlePage(state, file->text(), entryName)
                : MakeMarkdownArticlePage(messenger, state, file->text(), entryName, table.entries);
        if (!page)
            return false;
        if (entryName.size() > pkg::kMaxNameLength)
            return RefuseLongSourceName(messenger, name, entryName.size());
        course.files.push_back(name);
        course.pageOf[name] = entryName;
        add(entryName, std::move(*page), name);
    }
    for (PendingEntry& entry : pending) {
        const bool added = std::visit(
            [&](auto& content) {
                using Content = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<Content, std::string>)
                    return assembly.Add(entry.name, RewriteArticleLinks(std::move(content), course.pageOf), entry.source);
                else
                    return assembly.Add(entry.name, std::move(content), entry.source);
            },
            entry.content);
        if (!added)
            return false;
    }
    return true;
}

// The parts of a single-text course, Part 1.html, Part 2.html, ...
bool AddCourseParts(Assembly& assembly, BuilderState& state, std::string_view courseText,
                    const int& entryCount, IMessenger& messenger)
{
    const std::string text = PrepareSingleTextCourse(courseText);
    std::size_t position = 0;
    for (int part = 1;; ++part) {
        const SplitPart next = SplitNextPart(messenger, text, position, part, state.YourName);
        if (next.status == SplitStatus::Failed)
            return false;
        if (next.status == SplitStatus::End)
            return true;
        std::string entryName = WithNumber(kPartNameFormat, part);
        if (!HasFreeSlot(entryCount)) {
            messenger.ShowError(WithNumber(kTooManyParts, kTooManyFilesShown));
            return false;
        }
        std::string page = MakeArticlePage(state, next.text, entryName);
        if (!assembly.Add(entryName, std::move(page)))
            return false;
    }
}

void FillPackageHeader(StubImage& stub, int entryCount, const BuilderState& state, int days, std::int64_t packageId)
{
    const auto data = stub.PackageData();
    WriteHeaderWord(data, pkg::kEntryCountWord, static_cast<std::uint32_t>(entryCount));
    WriteHeaderWord(data, pkg::kAllowExtractWord, state.AllowExtract != 0 ? 1 : 0);
    WriteHeaderWord(data, pkg::kConstantOneWord, 1);
    WriteHeaderWord(data, pkg::kPackageIdWord, static_cast<std::uint32_t>(packageId));
    WriteHeaderWord(data, pkg::kDaysBetweenPartsWord, static_cast<std::uint32_t>(days));
    WriteHeaderWord(data, pkg::kChecksumWord, PackageChecksum(data));
}

struct SaveChoice {
    std::string path;
    PackagePlatform platform;
};

// The save dialog until the author picks a folder other than the source
// folder, or cancels (nullopt). The kind chosen decides the platform.
std::optional<SaveChoice> ChooseSavePath(const BuilderState& state, std::span<const PackagePlatform> offered,
                                         BuilderServices& services)
{
    const std::string section(kSaveDirSection);
    const std::string key(kSaveDirKey);
    const std::string sourceFolder = GetFolderOfPathNoSlash(state.SourcePath);
    for (;;) {
        SaveFileRequest request;
        request.title = kSaveDialogTitle;
        request.presetName = PackageNameOfTitle(state.ProductName);
        request.defaultExtension = PackageExtension(offered.front());
        request.filter = PackageFilter(offered);
        request.askBeforeOverwrite = true;
        // The folder of the last package; the first time, beside the course
        // folder (a package may not go inside it).
        request.startFolder = services.profile.GetProfileString(section, key, "");
        if (request.startFolder.empty())
            request.startFolder = GetFolderOfPathNoSlash(sourceFolder);
        auto chosen = services.saveDialog.AskSaveFile(request);
        if (!chosen)
            return std::nullopt;
        const std::string folder = GetFolderOfPathNoSlash(chosen->path);
        services.profile.WriteProfileString(section, key, folder);
        if (folder == sourceFolder) {
            services.messenger.ShowError(std::string(kSaveInSourceFolder));
            continue;
        }
        return SaveChoice{chosen->path, ChosenPlatform(offered, chosen->path, chosen->filterIndex)};
    }
}

// Steps 4 to 7 of a build: the scan, the fixed entries, the advert images,
// the folder's files and the parts of a single-text course; then the review.
bool GatherEntries(Assembly& assembly, BuilderState& state, int days, const int& entryCount,
                   BuilderServices& services)
{
    IMessenger& messenger = services.messenger;
    SourceFileTable table;
    if (!ScanSourceFolder(messenger, state.SourcePath, table))
        return false;
    const bool singleTextMode = IsSingleTextCourse(table);
    const std::string& folder = table.SourceFolder;

    if (RefuseReservedName(messenger, folder, kFrontPageName) ||
        RefuseReservedName(messenger, folder, kPlaceholderPageName))
        return false;
    if (!assembly.Add(kPlaceholderPageName, std::string(kPlaceholderPageContent)))
        return false;

    if (RefuseReservedName(messenger, folder, kContentsPageName))
        return false;
    state.LinkCourseStyle = std::find(table.entries.begin(), table.entries.end(), kCourseStyleName) !=
                            table.entries.end();
    std::string contents =
        FillContentsPage(messenger, state, std::string(ContentsPageTemplate(state.Layout)), WithoutSettingsFile(table));
    if (contents.empty() || !assembly.Add(kContentsPageName, std::move(contents)))
        return false;

    auto help = MakeHelpPage(messenger, folder, days, state);
    if (!help || !assembly.Add(kHelpPageName, std::move(*help)))
        return false;

    if (!assembly.Add(kBackgroundImageName, std::string(kBackgroundImage.begin(), kBackgroundImage.end())))
        return false;
    if (!AddAdvertImage(assembly, messenger, state.AdvertImagePath, state.AdvertImageOrigin, folder) ||
        !AddAdvertImage(assembly, messenger, state.AdvertImagePath2, state.AdvertImageOrigin2, folder))
        return false;

    std::string courseText;
    bool splitCourse = false;
    GatheredCourse course;
    course.folder = folder;
    course.held = table.held;
    if (!AddSourceFiles(assembly, state, table, singleTextMode, entryCount, messenger, courseText, splitCourse,
                        course))
        return false;
    if (splitCourse && !AddCourseParts(assembly, state, courseText, entryCount, messenger))
        return false;
    if (!services.review)
        return true;
    course.stored = assembly.Names();
    return services.review(course);
}

} // namespace

std::optional<std::string> BuildPackage(BuilderState& state, StubImage& stub, int& entryCount,
                                        BuilderServices& services)
{
    const PackageStub only[] = {{PackagePlatform::Linux, &stub}};
    return BuildPackage(state, only, entryCount, services);
}

std::optional<std::string> BuildPackage(BuilderState& state, std::span<const PackageStub> stubs, int& entryCount,
                                        BuilderServices& services, EditionRequest* editions)
{
    const Edition* edition = editions != nullptr ? editions->edition : nullptr;
    if (stubs.empty())
        return std::nullopt; // no kind of package to make; the callers always give one
    IMessenger& messenger = services.messenger;
    Assembly assembly(stubs, entryCount, messenger);

    const auto days = ValidateBuildInputs(state, messenger, services.advice);
    if (!days)
        return std::nullopt;
    BusyScope busy(services.busy);

    // Pages and files are gathered in memory; running out of it ends the
    // build with its message, not the program.
    bool gathered = false;
    try {
        gathered = GatherEntries(assembly, state, *days, entryCount, services);
    } catch (const std::bad_alloc&) {
        messenger.ShowError(std::string(kInsufficientMemoryToBuild));
    }
    if (!gathered)
        return std::nullopt;

    // Every stub gets the same tables, so one package id names the package
    // whichever kind is written.
    // A new edition is the old package to its readers' acceptance record.
    const std::int64_t packageId = edition ? std::int64_t{edition->packageId} : services.clock.Now();
    std::vector<PackagePlatform> offered;
    for (const PackageStub& target : stubs) {
        if (edition)
            OrderPartsAfterEdition(target.stub->PackageData(), static_cast<std::size_t>(entryCount), *edition);
        FillPackageHeader(*target.stub, entryCount, state, *days, packageId);
        FillBrandTable(target.stub->BrandData(), target.stub->BrandFallback(), state.ProductName);
        if (target.platform == PackagePlatform::Windows)
            FillStubVersion(*target.stub, state, packageId);
        offered.push_back(target.platform);
    }

    auto choice = ChooseSavePath(state, offered, services);
    if (!choice)
        return std::nullopt;

    const auto chosen = std::find_if(stubs.begin(), stubs.end(),
                                     [&](const PackageStub& target) { return target.platform == choice->platform; });
    std::optional<Edition> replaced;
    if (edition == nullptr && editions != nullptr && editions->ofReplacedPackage && FileExists(choice->path)) {
        // Anything else there is simply replaced by a new package.
        SilentMessenger quiet;
        replaced = ReadEdition(quiet, choice->path, state.ProductName);
        if (replaced) {
            OrderPartsAfterEdition(chosen->stub->PackageData(), static_cast<std::size_t>(entryCount), *replaced);
            WriteHeaderWord(chosen->stub->PackageData(), pkg::kChecksumWord, 0); // as the stub came
            FillPackageHeader(*chosen->stub, entryCount, state, *days, replaced->packageId);
        }
    }
    if (!assembly.Write(choice->path, *chosen->stub)) {
        services.close.RequestClose();
        return std::nullopt;
    }
    if (editions != nullptr) {
        if (edition != nullptr)
            editions->kept = *edition;
        else if (replaced)
            editions->kept = std::move(replaced);
    }
    return choice->path;
}

} // namespace kv
