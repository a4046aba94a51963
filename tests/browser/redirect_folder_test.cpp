// The folder of the page that opens the reader's browser: where it goes,
// that it is the reader's alone, removed by its descriptor, and swept by
// the next start when a run was killed before its browser came.
#include "stub/browser/posix/redirect_folder.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {
namespace {

namespace fs = std::filesystem;

using Places = std::vector<std::string>;

// Checks the choice of places for the redirect folder, the reading of the desktop's folder list,
// and the life of a folder on a real disk. The rows compare strings alone, so their paths need not
// exist. The tests that make a folder work inside a TempDir, hand its paths to Make, and then look
// at the disk itself. Leaving an inner block destroys the folder object, so what stands after the
// closing brace is what its removal left behind. Forked children play the runs that are killed or
// still alive.
struct PlacesRow {
    const char* name;
    // nullopt means that no home is known. A download folder is then dropped too, as nothing shows
    // that it lies in the home: row NoHome ends with /tmp/ alone.
    std::optional<std::string> home;
    std::optional<std::string> download;
    // The whole expected list in order of preference, each place ending in a slash. The comparison
    // is exact, so an extra or misplaced entry fails the row as well.
    Places places;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlacesRow.
void PrintTo(const PlacesRow& row, std::ostream* os)
{
    *os << row.name;
}

class RedirectPlacesTest : public ::testing::TestWithParam<PlacesRow> {};

TEST_P(RedirectPlacesTest, DownloadFolderThenHomeThenTemp)
{
    const PlacesRow& row = GetParam();
    EXPECT_EQ(RedirectFolderPlaces(row.home, row.download, std::string("/tmp")), row.places);
}

// A download folder counts only below the home and with no part starting with a dot, at any depth:
// /home/r/dl/.x is out because of its last part. DotDotOut begins with /home/r/ as text and still
// leads elsewhere, so a bare prefix test would not do. The row names become test names and must be
// unique, of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, RedirectPlacesTest,
    ::testing::Values(
        PlacesRow{"DownloadFolder", "/home/r", "/home/r/Downloads", {"/home/r/Downloads/", "/home/r/", "/tmp/"}},
        PlacesRow{"DeeperDownloadFolder", "/home/r/", "/home/r/My Files/dl/",
                  {"/home/r/My Files/dl/", "/home/r/", "/tmp/"}},
        PlacesRow{"HiddenDownloadFolder", "/home/r", "/home/r/.cache/dl", {"/home/r/", "/tmp/"}},
        PlacesRow{"HiddenFurtherDown", "/home/r", "/home/r/dl/.x", {"/home/r/", "/tmp/"}},
        PlacesRow{"DotDotOut", "/home/r", "/home/r/../other", {"/home/r/", "/tmp/"}},
        PlacesRow{"OutsideTheHome", "/home/r", "/srv/downloads", {"/home/r/", "/tmp/"}},
        PlacesRow{"TheHomeItself", "/home/r", "/home/r", {"/home/r/", "/tmp/"}},
        PlacesRow{"NoDownloadFolder", "/home/r", std::nullopt, {"/home/r/", "/tmp/"}},
        PlacesRow{"NoHome", std::nullopt, "/home/r/Downloads", {"/tmp/"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadFolderIn, ReadsTheDesktopsList)
{
    // The comment and the other key are passed over, the quotes go, $HOME becomes the second
    // argument, and the UTF-8 bytes stay as they are.
    EXPECT_EQ(DownloadFolderIn("# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                               "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
                               "/home/r"),
              "/home/r/Téléchargements");
    // An absolute path is taken as it stands, and the last line needs no line feed.
    EXPECT_EQ(DownloadFolderIn("XDG_DOWNLOAD_DIR=\"/data/dl\"", "/home/r"), "/data/dl");
    EXPECT_EQ(DownloadFolderIn("XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/r"), "/home/r");
    // $HOME is the one variable replaced here; a path starting with another gives nullopt, not a
    // folder literally named $OTHER.
    EXPECT_EQ(DownloadFolderIn("XDG_DOWNLOAD_DIR=\"$OTHER/dl\"\n", "/home/r"), std::nullopt);
    // The file's text is $HOME/a\"b. The escaped quote turns the entry down instead of cutting the
    // path to /home/r/a.
    EXPECT_EQ(DownloadFolderIn("XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"\n", "/home/r"), std::nullopt);
    EXPECT_EQ(DownloadFolderIn("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/r"), std::nullopt);
}

// The order of directory_iterator is unspecified, so callers take an index only when there is a
// single entry and otherwise count or search.
std::vector<std::string> Listed(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(RedirectFolder, MadeInTheFirstPlaceThatTakesOnePrivateAndRemovedWhole)
{
    TempDir dir;
    fs::create_directory(dir.file("home"));
    const std::string home = dir.file("home") + "/";
    std::string page;
    {
        // The first place does not exist, so Make must go on to the second instead of giving up or
        // creating it.
        const auto folder = RedirectFolder::Make({dir.file("missing") + "/", home});
        ASSERT_NE(folder, nullptr);
        ASSERT_TRUE(folder->WritePage("http://127.0.0.1:1/abc/"));
        page = folder->PagePath();
        EXPECT_EQ(page.compare(0, home.size(), home), 0) << page;
        const std::vector<std::string> names = Listed(home);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(IsRedirectFolderName(names[0])) << names[0];
        struct stat st {};
        ASSERT_EQ(::stat(page.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions: read and write for the
        // owner, nothing for others. The folder below has the execute bit too, without which its
        // owner could not enter it.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat((home + names[0]).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_NE(ReadFileBytes(page).find("URL=http://127.0.0.1:1/abc/"), std::string::npos);
        // Rewritten in place, not a second file.
        ASSERT_TRUE(folder->WritePage("http://127.0.0.1:2/def/"));
        EXPECT_NE(ReadFileBytes(page).find("URL=http://127.0.0.1:2/def/"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(home));
}

TEST(RedirectFolder, ALinkPutInItsPlaceLosesNothing)
{
    TempDir dir;
    fs::create_directory(dir.file("home"));
    const std::string docs = dir.Write("docs/course.html", "the reader's own page");
    std::string moved;
    {
        const auto folder = RedirectFolder::Make({dir.file("home") + "/"});
        ASSERT_NE(folder, nullptr);
        ASSERT_TRUE(folder->WritePage("http://127.0.0.1:1/abc/"));
        std::string path = folder->Path();
        // Path() ends in a slash. Without it, the rename and the link work on the folder's own
        // name.
        path.pop_back();
        // Another user swaps the folder for a link to the reader's documents.
        moved = dir.file("moved");
        // A rename keeps the directory itself, so a descriptor opened earlier still means the
        // moved folder, while the old path now leads to docs.
        fs::rename(path, moved);
        fs::create_directory_symlink(dir.file("docs"), path);
    }
    EXPECT_EQ(ReadFileBytes(docs), "the reader's own page");
    // The folder itself was emptied through its descriptor.
    EXPECT_TRUE(fs::is_empty(moved));
}

TEST(RedirectFolder, OneLeftByAKillIsSweptByTheNextStartALiveOneIsNot)
{
    TempDir dir;
    fs::create_directory(dir.file("home"));
    const std::string home = dir.file("home") + "/";
    const pid_t killed = ::fork();
    if (killed == 0) {
        // SIGKILL lets no destructor run, so the folder stays. The _exit is reached only if Make
        // or WritePage failed, and then WIFSIGNALED is false in the parent. It also keeps the
        // child from running the rest of the tests.
        const auto folder = RedirectFolder::Make({home});
        if (folder && folder->WritePage("http://127.0.0.1:1/abc/"))
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(Listed(home).size(), 1u);
    const std::string stale = Listed(home)[0];

    // A run that is alive keeps its folder through another start's sweep.
    int ready[2];
    // The pipe makes the parent wait until the live run's folder exists; otherwise the next start
    // could come before it.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t alive = ::fork();
    if (alive == 0) {
        ::close(ready[0]);
        const auto folder = RedirectFolder::Make({home});
        const char done = folder && folder->WritePage("x") ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    // With the parent's write end closed, a child that dies early gives a read of 0 here, not an
    // endless wait.
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(done, 'y');
    {
        const auto next = RedirectFolder::Make({home});
        ASSERT_NE(next, nullptr);
        const std::vector<std::string> names = Listed(home);
        EXPECT_EQ(std::count(names.begin(), names.end(), stale), 0) << "the killed run's folder stayed";
        // The two are the live run's folder and the one just made by next.
        EXPECT_EQ(names.size(), 2u) << "the live run's folder was swept";
    }
    ::kill(alive, SIGKILL);
    ::waitpid(alive, &status, 0);
}

// A name is the prefix and exactly 16 lower-case hex digits; upper case, 3 digits or 17 are
// refused, as is a reader's ordinary folder.
TEST(RedirectFolder, NamesOfItsOwnOnly)
{
    EXPECT_TRUE(IsRedirectFolderName("loftmere-0123456789abcdef"));
    EXPECT_FALSE(IsRedirectFolderName("loftmere-0123456789ABCDEF"));
    EXPECT_FALSE(IsRedirectFolderName("loftmere-abc"));
    EXPECT_FALSE(IsRedirectFolderName("Downloads"));
    EXPECT_FALSE(IsRedirectFolderName("loftmere-0123456789abcdef0"));
}

} // namespace
} // namespace kv
