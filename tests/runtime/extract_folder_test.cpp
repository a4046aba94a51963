// A file this run made is deleted only while its name still names that very
// file: what another user (or program) put in its place stays. The sweep of
// stale folders deletes only what their lock files record.
#include "stub/runtime/extract_folder.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

// One thing that can happen to the path between the making of the file and the request to delete
// it. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct SwapCase {
    const char* name;
    // Changes what stands at path after the run made it; "" leaves it.
    std::function<void(const TempDir&, const std::string& path)> swap;
    bool deleted;
};

class MadeFileTest : public testing::TestWithParam<SwapCase> {};

TEST_P(MadeFileTest, IsDeletedOnlyWhileItIsStillTheFileMade)
{
    TempDir dir;
    const std::string path = dir.file("temp_webtool_help.html");
    // O_EXCL makes the open fail when the name is already taken, so the descriptor is certain to
    // belong to a file this test made.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "<html>", 6), 6);
    // The identity comes from the open descriptor, not from the path, so it describes the file
    // made, whatever the name leads to later.
    const std::optional<FileIdentity> made = IdentityOf(fd);
    ::close(fd);
    ASSERT_TRUE(made);

    GetParam().swap(dir, path);
    // symlink_status looks at the link itself. With plain exists, a link would be judged by its
    // target.
    const bool existed = fs::exists(fs::symlink_status(path));
    EXPECT_EQ(DeleteIfStillSame(path, *made), GetParam().deleted);
    // The name must be there afterwards exactly when it was there before and nothing was deleted.
    // For Gone, existed is false, so the name must still be absent.
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), existed && !GetParam().deleted);
    // Where a case made a victim, its bytes must survive; in the other cases there is no such file
    // and the read must give an empty string.
    EXPECT_EQ(ReadFileBytes(dir.file("victim.html")), fs::exists(dir.file("victim.html")) ? "victim's" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, MadeFileTest,
    testing::Values(
        SwapCase{"Unchanged", [](const TempDir&, const std::string&) {}, true},
        SwapCase{"ReplacedByANewFile",
                 [](const TempDir& dir, const std::string& path) {
                     fs::remove(path);
                     dir.Write("temp_webtool_help.html", "planted");
                 },
                 false},
        SwapCase{"ReplacedByALink",
                 [](const TempDir& dir, const std::string& path) {
                     dir.Write("victim.html", "victim's");
                     fs::remove(path);
                     fs::create_symlink(dir.file("victim.html"), path);
                 },
                 false},
        SwapCase{"ReplacedByAHardLink",
                 [](const TempDir& dir, const std::string& path) {
                     // A hard link is an ordinary file under the old name, so a test for symbolic
                     // links would not notice it. It differs from the file made only in its
                     // identity.
                     dir.Write("victim.html", "victim's");
                     fs::remove(path);
                     fs::create_hard_link(dir.file("victim.html"), path);
                 },
                 false},
        SwapCase{"Gone", [](const TempDir&, const std::string& path) { fs::remove(path); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(IsExtractFolderName, TheFourNamesOfASecondAndTheUnguessableOne)
{
    // The digits may be followed by nothing, by up to three x's, or by a hyphen and sixteen
    // lower-case hex digits. The rejected names miss each rule narrowly: a fourth x, four hex
    // digits, capitals, or both endings at once.
    for (const char* name : {"Package1700000000", "Package1700000000x", "Package1700000000xxx",
                             "Package1700000000-0123456789abcdef"})
        EXPECT_TRUE(IsExtractFolderName(name)) << name;
    for (const char* name : {"Package", "Package1700000000xxxx", "Package1700000000-0123",
                             "Package1700000000-0123456789ABCDEF", "Package1700000000x-0123456789abcdef",
                             "Package1700000000-0123456789abcdefx", "loftmere-abc"})
        EXPECT_FALSE(IsExtractFolderName(name)) << name;
}

} // namespace kv

namespace kv {

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The sweep at start on its own, not through a launcher's clean-up: what a
// run that ended without cleaning up left in the temporary folder.
struct StaleCase {
    const char* name;
    // Leaves something in temp; live holds the folders of runs still going.
    std::function<void(const TempDir&, std::vector<std::unique_ptr<ExtractFolder>>& live)> arrange;
    std::set<std::string> left; // paths below temp, "/"-separated
};

// GoogleTest finds this overload by its argument and prints the name; without it a failing case
// would be shown as raw bytes.
void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

// Files go through the folder's own CreateFile, so they enter its record, unlike those put there
// with TempDir::Write. A failed ASSERT ends this helper only; the calling test goes on.
void WriteThrough(ExtractFolder& folder, const std::string& name, std::string_view bytes)
{
    const int fd = folder.CreateFile(name);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(folder.CloseFile(fd));
}

// A run that ended without its clean-up: its lock let go, nothing deleted.
void LeaveStale(const TempDir& temp, const std::string& name, const std::vector<std::string>& files)
{
    // The folder object dies at the end of this function without a call to Remove, and that is
    // what makes the folder stale.
    std::unique_ptr<ExtractFolder> folder;
    ASSERT_EQ(ExtractFolder::Create(temp.file(name), folder), ExtractFolder::Made::Created);
    for (const std::string& file : files)
        WriteThrough(*folder, file, "page");
}

// Folders are listed as well as files, so an expected set must name the folder beside what is in
// it. An empty root gives an empty set.
std::set<std::string> Below(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(e.path(), root).generic_string());
    return names;
}

const std::string kLock(kFolderLockName);

class SweepTest : public testing::TestWithParam<StaleCase> {};

// The live folders are held by the same process that sweeps, so a lock must count as held even
// against its own process. Since live is declared after temp, the folder objects are destroyed
// before the temporary directory.
TEST_P(SweepTest, DeletesOnlyWhatTheLockFileRecords)
{
    TempDir temp;
    std::vector<std::unique_ptr<ExtractFolder>> live;
    GetParam().arrange(temp, live);
    SweepStaleFolders(temp.folder());
    EXPECT_EQ(Below(temp.path()), GetParam().left);
    for (auto& folder : live)
        folder->Remove();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SweepTest,
    testing::Values(
        StaleCase{"StaleFolderGoesWhole",
                  [](const TempDir& temp, auto&) { LeaveStale(temp, "Package100", {"One.html", "pic.gif"}); },
                  {}},
        StaleCase{"HeldFolderStays",
                  [](const TempDir& temp, auto& live) {
                      // Create fills the empty pointer just added. The folder object then lives in
                      // the test's vector, so it still holds its lock when the sweep runs.
                      live.emplace_back();
                      ASSERT_EQ(ExtractFolder::Create(temp.file("Package100"), live.back()),
                                ExtractFolder::Made::Created);
                      WriteThrough(*live.back(), "One.html", "one");
                  },
                  {"Package100", "Package100/" + kLock, "Package100/One.html"}},
        StaleCase{"UnrecordedFilesKeepTheStaleFolder",
                  [](const TempDir& temp, auto&) {
                      // One.html and the lock file go, as neither is in the expected set. The
                      // folder stays because the two files written past the record are still in
                      // it.
                      LeaveStale(temp, "Package100", {"One.html"});
                      temp.Write("Package100/notes.txt", "mine");
                      temp.Write("Package100/Two.html", "not written by the run");
                  },
                  {"Package100", "Package100/notes.txt", "Package100/Two.html"}},
        StaleCase{"RecordNamingFilesOutsideDeletesOnlyInside",
                  [](const TempDir& temp, auto&) {
                      LeaveStale(temp, "Package100", {});
                      temp.Write("victim.html", "keep");
                      temp.Write("Package100/sub/inner.html", "keep");
                      temp.Write("Package100/One.html", "one");
                      // The record is a run of names, each ended by a zero byte. The s suffix
                      // keeps those bytes; as a plain C string the text would end after the first
                      // name. Of the four names only One.html may be deleted: the others climb
                      // out, lie in a subfolder, or are a folder.
                      temp.Write("Package100/" + kLock, "../victim.html\0sub/inner.html\0sub\0One.html\0"s);
                  },
                  {"Package100", "Package100/sub", "Package100/sub/inner.html", "victim.html"}},
        StaleCase{"OtherNamesStay",
                  [](const TempDir& temp, auto&) { LeaveStale(temp, "Packages", {"One.html"}); },
                  {"Packages", "Packages/" + kLock, "Packages/One.html"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
