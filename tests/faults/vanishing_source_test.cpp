// A course file that the folder scan listed but that is gone or unreadable
// by the time the build reads it (gone, a folder, a pipe, unreadable): the
// build stops with the read message before the save dialog, without
// waiting, and an earlier package stays as it was. The same for the
// author's own help page.
#include "fault_fixtures.h"
#include "open_hook.h"

#include "builder/convert/index_pages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

// A pipe put where a file was blocks an open that waits for a writer. If
// the build is still held after a while, this opens the writing end so the
// test ends, and says so.
class PipeRescuer {
public:
    void Watch(const std::string& pipe)
    {
        m_thread = std::thread([this, pipe] {
            for (int i = 0; i < 60 && !m_done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (m_done)
                return;
            m_rescued = true;
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    }
    // True when the build had to be freed.
    bool Stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        m_done = false;
        return m_rescued.exchange(false);
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_rescued{false};
};

PipeRescuer g_rescuer;

struct VanishCase {
    const char* name;
    // Runs just before the build opens the first course file; victim is the
    // second one.
    std::function<void(const std::string& victim)> change;
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

class SourceChangesAfterTheScan : public testing::TestWithParam<VanishCase> {
protected:
    ~SourceChangesAfterTheScan() override { ClearOpenHook(); }
};

TEST_P(SourceChangesAfterTheScan, BuildStopsWithTheReadMessage)
{
    TempDir dir;
    BuilderState state;
    state.ProductName = "Pond Life";
    state.DaysApart = "1";
    const std::string first = dir.Write("course/a lesson.htm", "<p>first</p>");
    const std::string victim = dir.Write("course/b lesson.htm", "<p>second</p>");
    state.SourcePath = first;
    const std::string out = dir.Write("out/ecourse.exe", "earlier package");

    // The first course file is opened after the scan: the victim changes then.
    HookOpen(first, [&] {
        GetParam().change(victim);
        return 0;
    });
    FakeWorld world;
    EXPECT_TRUE(BuildWithBuilder(world, state, out).empty());
    EXPECT_FALSE(g_rescuer.Stop()) << "the build waited on a pipe";
    EXPECT_EQ(world.messenger.Errors(), std::vector<std::string>{"Unable to read file: " + victim});
    EXPECT_TRUE(world.saveDialog.requests.empty());
    EXPECT_EQ(ReadFileBytes(out), "earlier package");
    EXPECT_EQ(NamesIn(dir.path() / "out"), std::set<std::string>{"ecourse.exe"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SourceChangesAfterTheScan,
    testing::Values(VanishCase{"Vanishes", [](const std::string& victim) { fs::remove(victim); }},
                    VanishCase{"BecomesAFolder",
                               [](const std::string& victim) {
                                   fs::remove(victim);
                                   fs::create_directory(victim);
                               }},
                    VanishCase{"BecomesAPipe",
                               [](const std::string& victim) {
                                   fs::remove(victim);
                                   ASSERT_EQ(::mkfifo(victim.c_str(), 0600), 0);
                                   g_rescuer.Watch(victim);
                               }},
                    VanishCase{"LosesItsReadPermission",
                               [](const std::string& victim) {
                                   fs::permissions(victim, fs::perms::none);
                                   // Root reads it all the same: the open is
                                   // refused as it would be for anyone else.
                                   if (::geteuid() == 0)
                                       HookOpen(victim, [] { return EACCES; });
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// The author's own help page that cannot be read stops the build; the
// built-in page never stands in for it.
TEST(MakeHelpPage, UnreadableHelpFileStopsTheBuild)
{
    TempDir dir;
    const std::string path = dir.Write("help.html", "secret");
    HookOpen(path, [] { return EACCES; });
    RecordingMessenger messenger;
    EXPECT_FALSE(MakeHelpPage(messenger, dir.folder(), 1).has_value());
    ClearOpenHook();
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Unable to read file: " + path});
}

} // namespace

} // namespace kv
