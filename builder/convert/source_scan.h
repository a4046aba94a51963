#pragma once
// The course folder as the build sees it: the plain files of one folder,
// sorted, and the test that tells a single-file course from a set of articles.

#include "common/file_io.h"
#include "common/owned_fd.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

class IMessenger;

inline constexpr std::size_t kMaxSourceFiles = 300;

// The scanned folder, held open for the build, and its path with every link
// resolved. Its files are opened relative to it: a folder renamed or a link
// put in its path after the scan leads nowhere else.
class HeldFolder {
public:
    HeldFolder(int fd, std::string resolved) : m_fd(fd), m_resolved(std::move(resolved)) {}
    int fd() const { return m_fd.Get(); }
    // Ends with "/".
    const std::string& resolved() const { return m_resolved; }

private:
    OwnedFd m_fd;
    std::string m_resolved;
};

struct SourceFileTable {
    // Bare file names, sorted by SourceNameLess after a successful scan.
    std::vector<std::string> entries;
    // Hidden files and editors' backups, left out of entries, in listing order.
    std::vector<std::string> skipped;
    // The scanned folder: the picked path up to and including its last "/".
    std::string SourceFolder;
    // Set by a successful scan; a table made otherwise opens by path.
    std::shared_ptr<const HeldFolder> held;
};

// Lists the folder of path (any file inside the course folder). Directories
// and "Ziuwguywvrgsad.dat"/"Thumbs.db" (any case) are skipped; files that are
// not content (SourceKind::NotContent) go to skipped. Skipped names do not
// count towards the limit. False after "Unable to scan folder \n\n%s",
// "There are too many files in your package", the link message or the
// not-a-plain-file message below.
bool ScanSourceFolder(IMessenger& messenger, const std::string& path, SourceFileTable& table);

// A course folder is outside input: a link in it may point anywhere on the
// author's machine. One that leads out of the folder is refused, by name.
inline constexpr std::string_view kLinkOutsideFolder =
    "File \"%s\" is a link to a file outside the course folder\n\nPlease put a copy of the file itself into "
    "the folder";

// Anything in the folder that is neither a plain file (or a link to one) nor
// a sub-folder is refused by name: a pipe, a device, a socket, a link that
// leads nowhere, a link to a folder named like course content. The message
// is "File \"NAME\" is WHAT" followed by this.
inline constexpr std::string_view kNotPlainFileTail =
    ", not a file the package can hold\n\nPlease remove it from the course folder, or put the file itself in "
    "its place";

// Reads the file name of the scanned folder (the folder's own file, or a
// link to a file inside the folder). nullopt after "Unable to read file: %s"
// (missing, not a regular file, unreadable) or the link message, which also
// covers a file swapped for a link after the scan.
std::optional<FileBuffer> ReadSourceFile(IMessenger& messenger, const SourceFileTable& table,
                                         const std::string& name);

// The same, opened only: a regular file's descriptor, which the caller
// closes, or -1 after the message.
int OpenSourceFile(IMessenger& messenger, const SourceFileTable& table, const std::string& name);

// The same for a file anywhere inside folder, named by its full path (links
// resolved and checked on every open); the link message names the path.
int OpenFileInsideFolder(IMessenger& messenger, const std::string& path, const std::string& folder);

// ASCII letters folded to lower case, then unsigned bytes; a prefix first.
bool SourceNameLess(std::string_view a, std::string_view b);

// Exactly one ".txt" entry and no other article: no ".htm"/".html" page and no
// ".md" article (extensions in any case).
bool IsSingleTextCourse(const SourceFileTable& table);

} // namespace kv
