#include "builder/convert/source_scan.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kv {

namespace {

struct SortCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> expected;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class SortOrder : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortOrder, ScanListsFilesInCourseOrder)
{
    TempDir dir;
    for (const auto& f : GetParam().files)
        dir.Write(f, "x");
    RecordingMessenger messenger;
    SourceFileTable table;
    ASSERT_TRUE(ScanSourceFolder(messenger, dir.file(GetParam().files.front()), table));
    EXPECT_EQ(table.entries, GetParam().expected);
    EXPECT_EQ(table.SourceFolder, dir.folder());
    EXPECT_TRUE(messenger.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortOrder,
    ::testing::Values(
        SortCase{"LettersFoldedUnderscoreFirst", {"Banana.txt", "apple.txt", "_intro.txt"},
                 {"_intro.txt", "apple.txt", "Banana.txt"}},
        SortCase{"NamesSortAsText", {"Lesson 2.txt", "Lesson 10.txt", "Lesson 1.txt"},
                 {"Lesson 1.txt", "Lesson 10.txt", "Lesson 2.txt"}},
        SortCase{"CaseVariantsSideBySide", {"b.txt", "Abc.txt", "abd.txt", "ABB.txt"},
                 {"ABB.txt", "Abc.txt", "abd.txt", "b.txt"}},
        SortCase{"PrefixFirst", {"part1.txt", "part.txt", "part.txt.jpg"},
                 {"part.txt", "part.txt.jpg", "part1.txt"}},
        SortCase{"HighBytesAfterLetters", {"\xC3\xA9t\xC3\xA9.txt", "zebra.txt", "Zoo.txt"},
                 {"zebra.txt", "Zoo.txt", "\xC3\xA9t\xC3\xA9.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanSourceFolder, SkipsFoldersAndHousekeepingFilesInAnyCase)
{
    TempDir dir;
    const std::string picked = dir.Write("Thumbs.db", "x");
    dir.Write("THUMBS.DB", "x");
    dir.Write("ziuwguywvrgsad.DAT", "x");
    std::filesystem::create_directory(dir.path() / "images");
    dir.Write("images/inner.txt", "x");
    RecordingMessenger messenger;
    SourceFileTable table;
    table.entries = {"stale.txt"};
    ASSERT_TRUE(ScanSourceFolder(messenger, picked, table));
    EXPECT_TRUE(table.entries.empty());
    EXPECT_TRUE(messenger.shown.empty());
}

TEST(ScanSourceFolder, LeavesOutFilesThatAreNotContentAndNamesThem)
{
    TempDir dir;
    const std::string picked = dir.Write("a.txt", "x");
    dir.Write("b.md", "x");
    for (const char* name : {".DS_Store", ".notes.txt", "a.txt~", "draft.BAK", ".a.txt.swp", "old.swp", "#a.txt#"})
        dir.Write(name, "x");
    std::filesystem::create_directory(dir.path() / ".git");
    dir.Write(".git/HEAD", "x");
    RecordingMessenger messenger;
    SourceFileTable table;
    table.skipped = {"stale"};
    ASSERT_TRUE(ScanSourceFolder(messenger, picked, table));
    EXPECT_EQ(table.entries, (std::vector<std::string>{"a.txt", "b.md"}));
    std::vector<std::string> skipped = table.skipped;
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{"#a.txt#", ".DS_Store", ".a.txt.swp", ".notes.txt", "a.txt~",
                                                 "draft.BAK", "old.swp"}));
    EXPECT_TRUE(messenger.shown.empty());
}

struct CountCase {
    const char* name;
    int files;
    bool ok;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class FileCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(FileCount, AtMost300FilesAreListed)
{
    TempDir dir;
    for (int i = 0; i < GetParam().files; ++i)
        dir.Write("f" + std::to_string(i) + ".txt", "");
    // Skipped names and sub-folders never count against the limit.
    dir.Write("Thumbs.db", "");
    dir.Write(".DS_Store", "");
    dir.Write("f0.txt~", "");
    std::filesystem::create_directory(dir.path() / "sub");
    RecordingMessenger messenger;
    SourceFileTable table;
    EXPECT_EQ(ScanSourceFolder(messenger, dir.file("Thumbs.db"), table), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(table.entries.size(), static_cast<std::size_t>(GetParam().files));
        EXPECT_TRUE(messenger.shown.empty());
    } else {
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"There are too many files in your package"});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCount,
                         ::testing::Values(CountCase{"Exactly300", 300, true}, CountCase{"Over300", 301, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScanSourceFolder, MissingFolderIsReportedWithItsPath)
{
    TempDir dir;
    const std::string missing = dir.folder() + "gone/";
    RecordingMessenger messenger;
    SourceFileTable table;
    EXPECT_FALSE(ScanSourceFolder(messenger, missing + "intro.txt", table));
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Unable to scan folder \n\n" + missing});
    EXPECT_TRUE(table.entries.empty());
}

struct SingleTextCase {
    const char* name;
    std::vector<std::string> entries;
    bool single;
};

void PrintTo(const SingleTextCase& c, std::ostream* os) { *os << c.name; }

class SingleText : public ::testing::TestWithParam<SingleTextCase> {};

TEST_P(SingleText, OneTextFileAndNoPagesIsOneCourseFile)
{
    SourceFileTable table;
    table.entries = GetParam().entries;
    EXPECT_EQ(IsSingleTextCourse(table), GetParam().single);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleText,
    ::testing::Values(SingleTextCase{"TextAndImage", {"course.txt", "logo.jpg"}, true},
                      SingleTextCase{"TextAndPage", {"course.txt", "intro.htm"}, false},
                      SingleTextCase{"TextAndUpperCasePage", {"course.txt", "INTRO.HTML"}, false},
                      SingleTextCase{"TextAndMarkdown", {"course.txt", "intro.md"}, false},
                      SingleTextCase{"TextAndFilesPagesUse", {"course.txt", "road.png", "clip.mp4", "site.css"}, true},
                      SingleTextCase{"TwoTexts", {"a.txt", "b.txt"}, false},
                      SingleTextCase{"UpperCaseText", {"COURSE.TXT"}, true},
                      SingleTextCase{"TextAndOtherFile", {"course.txt", "notes.doc", "BrackenloomSettings.dat"}, true},
                      SingleTextCase{"NoText", {"logo.gif"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
