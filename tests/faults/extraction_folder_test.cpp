// The extraction folder's name is taken already, within the same second: by
// another start of the package, by a plain file, by a link to some other
// folder. The new start takes the next name, writes only there, and its exit
// leaves the first occupant exactly as it was.
#include "fault_fixtures.h"

#include "stub/runtime/extract_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

// A started viewer that exits when it goes.
class RunningViewer {
public:
    RunningViewer(const std::string& temp, const std::string& package, const std::string& exe)
        : m_files(temp), m_app(m_shell, m_files, m_clock, TablesOfPackageFile(package), PackageFile::Open(exe))
    {
        started = m_app.InitInstance() == StartOutcome::Started;
    }
    ~RunningViewer() { m_app.ExitInstance(0); }
    const CLoftmereApp& App() const { return m_app; }
    const RecordingMessenger& Messages() const { return m_shell.messenger; }
    bool started = false;

private:
    ViewerShell m_shell;
    TempRootedFileSystem m_files;
    FixedClock m_clock;
    CLoftmereApp m_app;
};

struct Occupation {
    const char* name;
    // Takes path (the first folder name of this second); what it returns is
    // released at the end of the test.
    std::function<std::shared_ptr<void>(const TempDir& dir, const std::string& path, const std::string& package,
                                        const std::string& exe)>
        occupy;
};

void PrintTo(const Occupation& c, std::ostream* os) { *os << c.name; }

class FolderAlreadyTaken : public testing::TestWithParam<Occupation> {};

TEST_P(FolderAlreadyTaken, TheNextNameIsUsedAndTheOccupantIsLeftAlone)
{
    TempDir dir;
    fs::create_directories(dir.path() / "tmp");
    FakeWorld world;
    BuilderState state = OneLessonCourse(dir);
    dir.Write("course/pond.gif", "GIF89a pond");
    const std::string package = BuildWithBuilder(world, state, dir.file("package.exe"));
    ASSERT_FALSE(package.empty()) << testing::PrintToString(world.messenger.Texts());

    const std::string temp = dir.folder() + "tmp/";
    const std::string first = temp + "Package" + std::to_string(FixedClock().now);
    auto occupant = GetParam().occupy(dir, first, package, dir.file("package.exe"));
    const auto before = TreeOf(dir.path());
    {
        RunningViewer viewer(temp, package, dir.file("package.exe"));
        ASSERT_TRUE(viewer.started) << testing::PrintToString(viewer.Messages().Texts());
        EXPECT_EQ(viewer.App().ExtractFolder(), first + "x/");
        EXPECT_EQ(viewer.App().m_strFrontPage, first + "x/PackageIndex2.html");
        EXPECT_EQ(ReadFileBytes(first + "x/pond.gif"), "GIF89a pond");
    }
    EXPECT_EQ(TreeOf(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Occupants, FolderAlreadyTaken,
    testing::Values(
        Occupation{"AnotherStart",
                   [](const TempDir& dir, const std::string&, const std::string& package, const std::string& exe) {
                       auto other = std::make_shared<RunningViewer>(dir.folder() + "tmp/", package, exe);
                       EXPECT_TRUE(other->started);
                       return std::shared_ptr<void>(other);
                   }},
        Occupation{"APlainFile",
                   [](const TempDir&, const std::string& path, const std::string&, const std::string&) {
                       std::ofstream(path) << "mine";
                       return std::shared_ptr<void>();
                   }},
        Occupation{"ALinkToAnotherFolder",
                   [](const TempDir& dir, const std::string& path, const std::string&, const std::string&) {
                       dir.Write("elsewhere/keep.html", "keep");
                       fs::create_directory_symlink(dir.path() / "elsewhere", path);
                       return std::shared_ptr<void>();
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Another local user makes the four names of this second ahead of time, as
// anyone can in a shared /tmp: the start goes on with a name nobody can
// foresee, and leaves their folders as they were.
TEST(FolderNamesTakenByAnotherUser, TheCourseOpensUnderAnUnguessableName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make folders another user owns";
    TempDir dir;
    fs::create_directories(dir.path() / "tmp");
    FakeWorld world;
    BuilderState state = OneLessonCourse(dir);
    const std::string package = BuildWithBuilder(world, state, dir.file("package.exe"));
    ASSERT_FALSE(package.empty()) << testing::PrintToString(world.messenger.Texts());

    const std::string temp = dir.folder() + "tmp/";
    const std::string first = temp + "Package" + std::to_string(FixedClock().now);
    constexpr uid_t kNobody = 65534;
    for (const char* suffix : {"", "x", "xx", "xxx"}) {
        ASSERT_EQ(::mkdir((first + suffix).c_str(), 0755), 0);
        ASSERT_EQ(::chown((first + suffix).c_str(), kNobody, kNobody), 0);
    }
    const auto before = TreeOf(dir.path());
    {
        RunningViewer viewer(temp, package, dir.file("package.exe"));
        ASSERT_TRUE(viewer.started) << testing::PrintToString(viewer.Messages().Texts());
        const std::string folder = viewer.App().ExtractFolder();
        ASSERT_EQ(folder.size(), first.size() + 1 + kUnguessableDigits + 1) << folder;
        EXPECT_EQ(folder.compare(0, first.size() + 1, first + "-"), 0) << folder;
        EXPECT_TRUE(IsExtractFolderName(folder.substr(temp.size(), folder.size() - temp.size() - 1))) << folder;
        EXPECT_EQ(viewer.App().m_strFrontPage, folder + "PackageIndex2.html");
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_EQ(TreeOf(dir.path()), before);
}

} // namespace

} // namespace kv
