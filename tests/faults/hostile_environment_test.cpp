// The viewer's temporary directory as others leave it: folders of earlier
// runs that ended without their clean-up (the X server gone, SIGKILL), the
// folders of runs still going, things named like our folders that are not
// ours, and another user who swaps the running folder or a file in it (a
// shared TMPDIR without the sticky bit). A start removes exactly the stale
// folders it can prove stale; an exit deletes exactly what its run wrote.
// TMPDIR itself may be relative, or not UTF-8.
#include "fault_fixtures.h"

#include "stub/runtime/extract_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <csignal>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kStartTime = 1700000000;
constexpr std::int64_t kEarlierStartTime = kStartTime - 3600;

// One viewer over the real file system and the real TMPDIR.
class Viewer {
public:
    Viewer(const std::string& package, const std::string& exe, std::int64_t now)
        : m_app(m_shell, m_files, m_clock, TablesOfPackageFile(package), PackageFile::Open(exe))
    {
        m_clock.now = now;
        started = m_app.InitInstance() == StartOutcome::Started;
    }
    // A run that ends with exit processing, as the event loop's end does.
    void Exit()
    {
        if (!m_exited)
            m_app.ExitInstance(0);
        m_exited = true;
    }
    // A run that ends as a killed process does: descriptors closed (the lock
    // goes), nothing deleted.
    void Die() { m_exited = true; }
    ~Viewer() { Exit(); }

    const CLoftmereApp& App() const { return m_app; }
    const RecordingMessenger& Messages() const { return m_shell.messenger; }
    bool started = false;

private:
    ViewerShell m_shell;
    PosixFileSystem m_files;
    FixedClock m_clock;
    CLoftmereApp m_app;
    bool m_exited = false;
};

// What one row works on.
struct Scene {
    TempDir dir;
    std::string package;
    std::string exe;
    std::string temp;       // TMPDIR as the viewer will make it absolute, ending in "/"
    std::string earlier;    // the folder name an earlier start would have had, full path
    std::string folder;     // this start's folder, once started
    std::unique_ptr<Viewer> other; // another run of the package, stale or alive
    std::map<std::string, std::string> kept; // a snapshot of what must stay as it was

    // An earlier run that died: its folder with its files and its lock file,
    // no process holding the lock.
    std::string LeaveStaleFolder()
    {
        Viewer dead(package, exe, kEarlierStartTime);
        EXPECT_TRUE(dead.started) << testing::PrintToString(dead.Messages().Texts());
        const std::string path = dead.App().ExtractFolder();
        dead.Die();
        EXPECT_TRUE(fs::exists(path + "help.html"));
        return path;
    }
};

struct HostileEnvironment {
    const char* name;
    bool needsRoot;
    // Before the start; may set TMPDIR differently (default: <dir>/tmp).
    std::function<void(Scene&)> before;
    // After the start, before the exit.
    std::function<void(Scene&)> during;
    // After the exit.
    std::function<void(Scene&)> after;
};

void PrintTo(const HostileEnvironment& c, std::ostream* os) { *os << c.name; }

class EnvironmentGuard {
public:
    EnvironmentGuard()
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_tmpdir = old;
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) != nullptr)
            m_cwd = cwd;
    }
    ~EnvironmentGuard()
    {
        if (m_tmpdir)
            ::setenv("TMPDIR", m_tmpdir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        if (!m_cwd.empty() && ::chdir(m_cwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_cwd;
    }

private:
    std::optional<std::string> m_tmpdir;
    std::string m_cwd;
};

class HostileTempDirectory : public testing::TestWithParam<HostileEnvironment> {};

TEST_P(HostileTempDirectory, StartRemovesOnlyProvenStaleFoldersAndExitOnlyWhatItWrote)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs a second user: runs as root";
    EnvironmentGuard guard;
    Scene scene;
    FakeWorld world;
    BuilderState state = OneLessonCourse(scene.dir);
    scene.dir.Write("course/pond.gif", "GIF89a pond");
    scene.package = BuildWithBuilder(world, state, scene.dir.file("built.exe"));
    ASSERT_FALSE(scene.package.empty()) << testing::PrintToString(world.messenger.Texts());
    scene.exe = scene.dir.Write("package.exe", scene.package);
    fs::create_directories(scene.dir.path() / "tmp");
    scene.temp = scene.dir.folder() + "tmp/";
    ::setenv("TMPDIR", scene.temp.c_str(), 1);
    scene.earlier = scene.temp + "Package" + std::to_string(kEarlierStartTime);

    GetParam().before(scene);
    {
        Viewer viewer(scene.package, scene.exe, kStartTime);
        ASSERT_TRUE(viewer.started) << testing::PrintToString(viewer.Messages().Texts());
        scene.folder = viewer.App().ExtractFolder();
        EXPECT_EQ(scene.folder, scene.temp + "Package" + std::to_string(kStartTime) + "/");
        EXPECT_EQ(viewer.App().m_strFrontPage, scene.folder + "PackageIndex2.html");
        EXPECT_NE(ReadFileBytes(viewer.App().m_strFrontPage).find("<a href="), std::string::npos);
        EXPECT_EQ(ReadFileBytes(scene.folder + "pond.gif"), "GIF89a pond");
        GetParam().during(scene);
    }
    GetParam().after(scene);
}

void Nothing(Scene&) {}

// The folder of this start is gone and nothing else is left in TMPDIR.
void TempDirectoryEmpty(Scene& scene)
{
    EXPECT_TRUE(NamesIn(scene.temp).empty()) << testing::PrintToString(NamesIn(scene.temp));
}

void KeptAsItWas(Scene& scene)
{
    EXPECT_EQ(TreeOf(scene.dir.path() / "kept"), scene.kept);
    EXPECT_FALSE(fs::exists(scene.folder));
}

// Whatever stands under the earlier folder's name is left exactly as it was.
std::function<void(Scene&)> EarlierNameKept()
{
    return [](Scene& scene) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(scene.earlier)));
        EXPECT_EQ(TreeOf(scene.temp), scene.kept);
    };
}

void SnapshotTemp(Scene& scene)
{
    scene.kept = TreeOf(scene.temp);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, HostileTempDirectory,
    testing::Values(
        HostileEnvironment{"StaleFolderOfARunThatDied", false,
                           [](Scene& s) { s.LeaveStaleFolder(); },
                           [](Scene& s) { EXPECT_FALSE(fs::exists(fs::symlink_status(s.earlier))); },
                           TempDirectoryEmpty},
        HostileEnvironment{"FolderOfAProcessKilledWithSigkill", false,
                           [](Scene& s) {
                               const pid_t child = ::fork();
                               ASSERT_GE(child, 0);
                               if (child == 0) {
                                   Viewer viewer(s.package, s.exe, kEarlierStartTime);
                                   ::raise(viewer.started ? SIGKILL : SIGABRT);
                               }
                               int status = 0;
                               ASSERT_EQ(::waitpid(child, &status, 0), child);
                               ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                               ASSERT_TRUE(fs::exists(s.earlier + "/help.html"));
                           },
                           [](Scene& s) { EXPECT_FALSE(fs::exists(fs::symlink_status(s.earlier))); },
                           TempDirectoryEmpty},
        HostileEnvironment{"FolderOfARunStillGoing", false,
                           [](Scene& s) {
                               s.other = std::make_unique<Viewer>(s.package, s.exe, kEarlierStartTime);
                               ASSERT_TRUE(s.other->started);
                           },
                           [](Scene& s) {
                               EXPECT_EQ(ReadFileBytes(s.earlier + "/pond.gif"), "GIF89a pond");
                               EXPECT_TRUE(fs::exists(s.earlier + "/help.html"));
                           },
                           [](Scene& s) {
                               EXPECT_EQ(ReadFileBytes(s.earlier + "/pond.gif"), "GIF89a pond");
                               s.other->Exit();
                               TempDirectoryEmpty(s);
                           }},
        HostileEnvironment{"FolderWithoutALockFile", false,
                           [](Scene& s) {
                               s.dir.Write("tmp/Package" + std::to_string(kEarlierStartTime) + "/help.html", "mine");
                               SnapshotTemp(s);
                           },
                           Nothing, EarlierNameKept()},
        HostileEnvironment{"StaleFolderOfAnotherUser", true,
                           [](Scene& s) {
                               const std::string path = s.LeaveStaleFolder();
                               for (const auto& e : fs::recursive_directory_iterator(path))
                                   ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
                               ASSERT_EQ(::lchown(s.earlier.c_str(), 65534, 65534), 0);
                               SnapshotTemp(s);
                           },
                           Nothing, EarlierNameKept()},
        HostileEnvironment{"LinkNamedLikeAFolder", false,
                           [](Scene& s) {
                               // A stale folder elsewhere, reached through a link in TMPDIR.
                               s.LeaveStaleFolder();
                               fs::rename(s.earlier, s.dir.path() / "kept");
                               fs::create_directory_symlink(s.dir.path() / "kept", s.earlier);
                               s.kept = TreeOf(s.dir.path() / "kept");
                           },
                           Nothing,
                           [](Scene& s) {
                               EXPECT_TRUE(fs::is_symlink(s.earlier));
                               KeptAsItWas(s);
                           }},
        HostileEnvironment{"PlainFileNamedLikeAFolder", false,
                           [](Scene& s) {
                               s.dir.Write("tmp/Package" + std::to_string(kEarlierStartTime) + "x", "mine");
                               s.earlier += "x";
                               SnapshotTemp(s);
                           },
                           Nothing, EarlierNameKept()},
        HostileEnvironment{"StaleFolderWhoseLockFileIsALink", false,
                           [](Scene& s) {
                               const std::string path = s.LeaveStaleFolder();
                               const std::string lock = path + std::string(kFolderLockName);
                               fs::remove(lock);
                               s.dir.Write("elsewhere.txt", "help.html");
                               fs::create_symlink(s.dir.path() / "elsewhere.txt", lock);
                               SnapshotTemp(s);
                           },
                           Nothing, EarlierNameKept()},
        HostileEnvironment{"RunningFolderSwappedForALink", false, Nothing,
                           [](Scene& s) {
                               // Another user moves the folder away and puts a link to
                               // the victim's files in its place.
                               s.dir.Write("kept/help.html", "victim's help");
                               s.dir.Write("kept/PackageIndex2.html", "victim's index");
                               s.kept = TreeOf(s.dir.path() / "kept");
                               const std::string folder = s.folder.substr(0, s.folder.size() - 1);
                               fs::rename(folder, s.dir.path() / "moved");
                               fs::create_directory_symlink(s.dir.path() / "kept", folder);
                           },
                           [](Scene& s) {
                               EXPECT_EQ(TreeOf(s.dir.path() / "kept"), s.kept);
                               // Our own files went, through the folder's descriptor.
                               EXPECT_TRUE(NamesIn(s.dir.path() / "moved").empty());
                           }},
        HostileEnvironment{"ExtractedFileReplaced", false, Nothing,
                           [](Scene& s) {
                               fs::remove(s.folder + "help.html");
                               s.dir.Write("tmp/Package" + std::to_string(kStartTime) + "/help.html", "planted");
                           },
                           [](Scene& s) {
                               EXPECT_EQ(NamesIn(s.folder), std::set<std::string>{"help.html"});
                               EXPECT_EQ(ReadFileBytes(s.folder + "help.html"), "planted");
                           }},
        HostileEnvironment{"ExtractedFileReplacedByAHardLink", false, Nothing,
                           [](Scene& s) {
                               const std::string victim = s.dir.Write("victim.html", "victim's page");
                               fs::remove(s.folder + "help.html");
                               fs::create_hard_link(victim, s.folder + "help.html");
                           },
                           [](Scene& s) {
                               EXPECT_EQ(NamesIn(s.folder), std::set<std::string>{"help.html"});
                               EXPECT_EQ(fs::hard_link_count(s.dir.file("victim.html")), 2u);
                           }},
        HostileEnvironment{"RelativeTempDirectory", false,
                           [](Scene& s) {
                               ASSERT_EQ(::chdir(s.dir.path().c_str()), 0);
                               ::setenv("TMPDIR", "tmp", 1);
                           },
                           Nothing, TempDirectoryEmpty},
        HostileEnvironment{"TempDirectoryNotUtf8", false,
                           [](Scene& s) {
                               s.temp = s.dir.folder() + "t\xff\xfe\x80mp/";
                               fs::create_directory(s.temp);
                               ::setenv("TMPDIR", s.temp.c_str(), 1);
                           },
                           Nothing, TempDirectoryEmpty}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
