#pragma once
// The course folder as the build sees it: the plain files of one folder,
// sorted, and the test that tells a single-file course from a set of articles.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class IMessenger;

inline constexpr std::size_t kMaxSourceFiles = 300;

struct SourceFileTable {
    // Bare file names, sorted by SourceNameLess after a successful scan.
    std::vector<std::string> entries;
    // Hidden files and editors' backups, left out of entries, in listing order.
    std::vector<std::string> skipped;
    // The scanned folder: the picked path up to and including its last "/".
    std::string SourceFolder;
};

// Lists the folder of path (any file inside the course folder). Directories
// and "Ziuwguywvrgsad.dat"/"Thumbs.db" (any case) are skipped; files that are
// not content (SourceKind::NotContent) go to skipped. Skipped names do not
// count towards the limit. False after
// "Unable to scan folder \n\n%s" or "There are too many files in your package".
bool ScanSourceFolder(IMessenger& messenger, const std::string& path, SourceFileTable& table);

// ASCII letters folded to lower case, then unsigned bytes; a prefix first.
bool SourceNameLess(std::string_view a, std::string_view b);

// Exactly one ".txt" entry and no other article: no ".htm"/".html" page and no
// ".md" article (extensions in any case).
bool IsSingleTextCourse(const SourceFileTable& table);

} // namespace kv
