#include "builder/convert/source_scan.h"

#include "builder/convert/source_kind.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

#include <algorithm>
#include <cerrno>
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

// What a course folder's entry is when it is no plain file (info: what a
// link leads to; leads: false when it leads nowhere).
std::string WhatIsNotPlain(bool leads, const struct stat& info)
{
    if (!leads)
        return "a link that leads nowhere";
    if (S_ISDIR(info.st_mode))
        return "a link to a folder";
    if (S_ISFIFO(info.st_mode))
        return "a named pipe";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "a device";
    return "not a plain file";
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
    table.held.reset();
    table.SourceFolder = GetFolderOfPath(path);

    std::string listingFolder = table.SourceFolder;
    if (listingFolder.empty() || listingFolder.back() != '/')
        listingFolder += '/';

    // The folder is resolved once: links in it are judged against this path.
    const int folderFd = ::open(listingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char resolved[PATH_MAX];
    if (folderFd >= 0 && ::realpath(listingFolder.c_str(), resolved) != nullptr) {
        std::string folderPath(resolved);
        if (folderPath.back() != '/')
            folderPath += '/';
        table.held = std::make_shared<const HeldFolder>(folderFd, std::move(folderPath));
    } else if (folderFd >= 0) {
        ::close(folderFd);
    }
    const int listingFd = table.held ? ::dup(table.held->fd()) : -1;
    DIR* dir = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (dir == nullptr) {
        if (listingFd >= 0)
            ::close(listingFd);
        table.held.reset();
        ShowFormattedError(messenger, kUnableToScanFolder, listingFolder);
        return false;
    }
    DirCloser closer{dir};
    const int dirFd = table.held->fd();

    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat link {};
        if (::fstatat(dirFd, entry->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the listing
        // Sub-folders are never read, and hidden files and backups are left
        // out whatever they are.
        if (S_ISDIR(link.st_mode) || IsSkippedName(name))
            continue;
        const SourceKind kind = ClassifySourceFile(name);
        if (kind == SourceKind::NotContent) {
            table.skipped.emplace_back(name);
            continue;
        }
        // Plain files and links to them are course files. Anything else the
        // build would not read, so it is refused by name rather than left
        // out without a word; a link to a folder is a sub-folder, unless
        // its name says it is course content.
        struct stat info = link;
        const bool leads = !S_ISLNK(link.st_mode) || ::fstatat(dirFd, entry->d_name, &info, 0) == 0;
        if (leads && S_ISDIR(info.st_mode) && (kind == SourceKind::Unsupported || !Contains(name, ".")))
            continue;
        if (!leads || !S_ISREG(info.st_mode)) {
            messenger.ShowError("File \"" + std::string(name) + "\" is " + WhatIsNotPlain(leads, info) +
                                std::string(kNotPlainFileTail));
            return false;
        }
        if (S_ISLNK(link.st_mode) && !LiesInsideFolder(table.held->resolved() + std::string(name),
                                                       table.held->resolved())) {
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

// Checks that fd, just opened by following path, is what path leads to
// inside folder: the same file as its resolved path, and that path inside
// the folder. A file swapped for a link after the scan is caught here.
bool OpenedInside(int fd, const std::string& path, const std::string& folder)
{
    struct stat opened {};
    struct stat resolved {};
    char real[PATH_MAX];
    return ::fstat(fd, &opened) == 0 && ::realpath(path.c_str(), real) != nullptr &&
           ::stat(real, &resolved) == 0 && opened.st_dev == resolved.st_dev && opened.st_ino == resolved.st_ino &&
           LiesInsideFolder(real, folder);
}

// Keeps fd when it is a regular file; else closes it, shows the read
// message for path and gives -1.
int KeepRegular(IMessenger& messenger, int fd, const std::string& path)
{
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
        return fd;
    ::close(fd);
    ShowFormattedError(messenger, kUnableToReadFile, path);
    return -1;
}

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
    if (!OpenedInside(fd, path, folder)) {
        ::close(fd);
        ShowFormattedError(messenger, kLinkOutsideFolder, shownName);
        return -1;
    }
    return KeepRegular(messenger, fd, path);
}

// The same for a name of the scanned folder, opened in the folder held:
// a name that is no link is inside by being there, and only a link is
// resolved.
int OpenInScannedFolder(IMessenger& messenger, const SourceFileTable& table, const std::string& name)
{
    const std::string path = table.SourceFolder + name;
    if (!table.held)
        return OpenInside(messenger, path, table.SourceFolder.empty() ? "./" : table.SourceFolder, name);
    const HeldFolder& folder = *table.held;
    int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) {
        fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && !OpenedInside(fd, folder.resolved() + name, folder.resolved())) {
            ::close(fd);
            ShowFormattedError(messenger, kLinkOutsideFolder, name);
            return -1;
        }
    }
    if (fd < 0) {
        ShowFormattedError(messenger, kUnableToReadFile, path);
        return -1;
    }
    return KeepRegular(messenger, fd, path);
}

// Reads the whole file open on fd and closes it; nullopt after the message.
std::optional<FileBuffer> ReadAndClose(IMessenger& messenger, int fd, const std::string& path)
{
    if (fd < 0)
        return std::nullopt;
    auto file = ReadOpenFile(fd);
    ::close(fd);
    if (!file)
        ShowFormattedError(messenger, kUnableToReadFile, path);
    return file;
}

} // namespace

int OpenFileInsideFolder(IMessenger& messenger, const std::string& path, const std::string& folder)
{
    return OpenInside(messenger, path, folder, path);
}

int OpenSourceFile(IMessenger& messenger, const SourceFileTable& table, const std::string& name)
{
    return OpenInScannedFolder(messenger, table, name);
}

std::optional<FileBuffer> ReadSourceFile(IMessenger& messenger, const SourceFileTable& table,
                                         const std::string& name)
{
    return ReadAndClose(messenger, OpenInScannedFolder(messenger, table, name), table.SourceFolder + name);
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
