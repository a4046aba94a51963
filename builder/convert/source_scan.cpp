#include "builder/convert/source_scan.h"

#include "builder/convert/source_kind.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr std::string_view kUnableToScanFolder = "Unable to scan folder \n\n%s";
constexpr std::string_view kTooManyFiles = "There are too many files in your package";

unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool IsSkippedName(std::string_view name)
{
    const std::string lower = ToLowerAscii(name);
    return lower == "ziuwguywvrgsad.dat" || lower == "thumbs.db";
}

// Closes the listing on every path out of the scan.
struct DirCloser {
    DIR* dir;
    ~DirCloser() { ::closedir(dir); }
};

} // namespace

bool SourceNameLess(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char cb = FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

bool ScanSourceFolder(IMessenger& messenger, const std::string& path, SourceFileTable& table)
{
    table.entries.clear();
    table.skipped.clear();
    table.SourceFolder = GetFolderOfPath(path);

    std::string listingFolder = table.SourceFolder;
    if (listingFolder.empty() || listingFolder.back() != '/')
        listingFolder += '/';

    DIR* dir = ::opendir(listingFolder.c_str());
    if (dir == nullptr) {
        ShowFormattedError(messenger, kUnableToScanFolder, listingFolder);
        return false;
    }
    DirCloser closer{dir};
    const int dirFd = ::dirfd(dir);

    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat link {};
        if (::fstatat(dirFd, entry->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only plain files (or links to them) are course files; folders,
        // devices and pipes are not read by the build.
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (IsSkippedName(name))
            continue;
        if (ClassifySourceFile(name) == SourceKind::NotContent) {
            table.skipped.emplace_back(name);
            continue;
        }
        if (S_ISLNK(link.st_mode) && !LiesInsideFolder(listingFolder + std::string(name), listingFolder)) {
            ShowFormattedError(messenger, kLinkOutsideFolder, name);
            return false;
        }
        if (table.entries.size() >= kMaxSourceFiles) {
            messenger.ShowError(std::string(kTooManyFiles));
            return false;
        }
        table.entries.emplace_back(name);
    }

    // Names equal but for letter case get a fixed order by their raw bytes.
    std::sort(table.entries.begin(), table.entries.end(), [](const std::string& a, const std::string& b) {
        if (SourceNameLess(a, b))
            return true;
        if (SourceNameLess(b, a))
            return false;
        return a < b;
    });
    return true;
}

namespace {

// Opens path for reading without waiting (a pipe put in a file's place must
// not hang the build); -1 after the message.
int OpenInside(IMessenger& messenger, const std::string& path, const std::string& folder,
               std::string_view shownName)
{
    const int fd = OpenForReading(path);
    if (fd < 0) {
        ShowFormattedError(messenger, kUnableToReadFile, path);
        return -1;
    }
    // What was opened must be what the path leads to inside the folder: the
    // same file as its resolved path, and that path inside the folder. A
    // file swapped for a link after the scan is caught here.
    struct stat opened {};
    struct stat resolved {};
    char real[PATH_MAX];
    const bool inside = ::fstat(fd, &opened) == 0 && ::realpath(path.c_str(), real) != nullptr &&
                        ::stat(real, &resolved) == 0 && opened.st_dev == resolved.st_dev &&
                        opened.st_ino == resolved.st_ino && LiesInsideFolder(real, folder);
    if (!inside) {
        ::close(fd);
        ShowFormattedError(messenger, kLinkOutsideFolder, shownName);
        return -1;
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        ShowFormattedError(messenger, kUnableToReadFile, path);
        return -1;
    }
    return fd;
}

std::optional<FileBuffer> ReadInside(IMessenger& messenger, const std::string& path, const std::string& folder,
                                     std::string_view shownName)
{
    const int fd = OpenInside(messenger, path, folder, shownName);
    if (fd < 0)
        return std::nullopt;
    auto file = ReadOpenFile(fd);
    ::close(fd);
    if (!file)
        ShowFormattedError(messenger, kUnableToReadFile, path);
    return file;
}

} // namespace

std::optional<FileBuffer> ReadFileInsideFolder(IMessenger& messenger, const std::string& path,
                                               const std::string& folder)
{
    return ReadInside(messenger, path, folder, path);
}

int OpenSourceFile(IMessenger& messenger, const SourceFileTable& table, const std::string& name)
{
    return OpenInside(messenger, table.SourceFolder + name, table.SourceFolder.empty() ? "./" : table.SourceFolder,
                      name);
}

std::optional<FileBuffer> ReadSourceFile(IMessenger& messenger, const SourceFileTable& table,
                                         const std::string& name)
{
    return ReadInside(messenger, table.SourceFolder + name, table.SourceFolder.empty() ? "./" : table.SourceFolder,
                      name);
}

bool IsSingleTextCourse(const SourceFileTable& table)
{
    int texts = 0;
    int otherArticles = 0;
    for (const std::string& name : table.entries) {
        const SourceKind kind = ClassifySourceFile(name);
        if (kind == SourceKind::TextArticle)
            ++texts;
        else if (kind == SourceKind::Page || kind == SourceKind::MarkdownArticle)
            ++otherArticles;
    }
    return texts == 1 && otherArticles == 0;
}

} // namespace kv
