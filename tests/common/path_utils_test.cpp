/*
 * Checks how a path is split into folder, file name, base name and extension, and how an address
 * loses its query. Each table row holds one input with the results expected from all five path
 * helpers, so one loop checks every cut of the same path together. The input is added to each
 * failure message, since the loop alone would not tell which row failed.
 */
#include "common/path_utils.h"

#include <gtest/gtest.h>

namespace kv {

namespace {
struct PathCase {
    const char* input;
    const char* folder;
    const char* folderNoSlash;
    const char* fileName;
    const char* baseName;
    // Lower-cased, and searched for in the whole path rather than in the file name:
    // "/srv/v1.2/README" yields ".2/readme", and a path without a dot yields itself in lower case.
    const char* extension;
};
} // namespace

TEST(PathUtils, CutAtTheLastSeparator)
{
    const PathCase cases[] = {
        {"/home/a/course/intro.txt", "/home/a/course/", "/home/a/course", "intro.txt", "intro", ".txt"},
        {"intro.TXT", "", "", "intro.TXT", "intro", ".txt"},
        {"/home/a/course/", "/home/a/course/", "/home/a/course", "", "", "/home/a/course/"},
        {".hidden", "", "", ".hidden", "", ".hidden"},
        {"README", "", "", "README", "README", "readme"},
        {"/srv/v1.2/README", "/srv/v1.2/", "/srv/v1.2", "README", "README", ".2/readme"},
        {"a.tar.GZ", "", "", "a.tar.GZ", "a.tar", ".gz"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFolderOfPath(c.input), c.folder) << c.input;
        EXPECT_EQ(GetFolderOfPathNoSlash(c.input), c.folderNoSlash) << c.input;
        EXPECT_EQ(GetFileNameOfPath(c.input), c.fileName) << c.input;
        EXPECT_EQ(GetBaseNameOfPath(c.input), c.baseName) << c.input;
        EXPECT_EQ(GetExtensionOfPath(c.input), c.extension) << c.input;
    }
}

// Elsewhere a backslash is an ordinary character of a file name, so "/srv/a\b.html" is cut at the
// slash alone.
TEST(PathUtils, BackslashSeparatesOnlyOnWindows)
{
    // An own path as Windows reports it, and one that mixes both.
    const PathCase cases[] = {
#ifdef _WIN32
        {"C:\\Courses\\Pond Life.exe", "C:\\Courses\\", "C:\\Courses", "Pond Life.exe", "Pond Life", ".exe"},
        {"C:\\Temp/Package1\\a.html", "C:\\Temp/Package1\\", "C:\\Temp/Package1", "a.html", "a", ".html"},
#else
        {"/srv/a\\b.html", "/srv/", "/srv", "a\\b.html", "a\\b", ".html"},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFolderOfPath(c.input), c.folder) << c.input;
        EXPECT_EQ(GetFolderOfPathNoSlash(c.input), c.folderNoSlash) << c.input;
        EXPECT_EQ(GetFileNameOfPath(c.input), c.fileName) << c.input;
        EXPECT_EQ(GetBaseNameOfPath(c.input), c.baseName) << c.input;
        EXPECT_EQ(GetExtensionOfPath(c.input), c.extension) << c.input;
    }
}

TEST(PathUtils, AddressWithoutQuery)
{
    // The cut falls at the last question mark: "p?x=1?y=2" keeps "p?x=1".
    const std::pair<const char*, const char*> cases[] = {
        {"http://a.example/p?x=1", "http://a.example/p"},
        {"http://a.example/p?x=1?y=2", "http://a.example/p?x=1"},
        {"http://a.example/p", "http://a.example/p"},
        {"?", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GetAddressWithoutQuery(in), out) << in;
}

} // namespace kv
