// The author or the session ends the builder while it writes the package
// (Ctrl+C, a closed terminal, a logout): the half-written temporary file
// goes with it, and until it was whole nobody else could read it.
#include "fault_fixtures.h"
#include "open_hook.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {

namespace {

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalWhileWritingThePackage : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalWhileWritingThePackage, RemovesThePrivateTemporaryFile)
{
    TempDir dir;
    BuilderState state = OneLessonCourse(dir, "1");
    const std::string out = dir.Write("out/ecourse.exe", "earlier package");

    int modePipe[2];
    ASSERT_EQ(::pipe(modePipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(modePipe[0]);
        const int signal = GetParam().signal;
        std::signal(signal, SIG_DFL);
        // Just before the written file is flushed: every byte is there, the
        // rename is still to come. The signal arrives from outside then.
        HookFsync([&](int fd) {
            struct stat st {};
            const unsigned mode = ::fstat(fd, &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
            if (::write(modePipe[1], &mode, sizeof mode) != sizeof mode)
                ::_exit(3);
            ::kill(::getpid(), signal);
        });
        FakeWorld world;
        BuildWithBuilder(world, state, out);
        ::_exit(2); // the signal did not end the program
    }
    ::close(modePipe[1]);
    unsigned mode = 0;
    const bool gotMode = ::read(modePipe[0], &mode, sizeof mode) == sizeof mode;
    ::close(modePipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    ASSERT_TRUE(gotMode);
    EXPECT_EQ(mode, 0600u);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_EQ(NamesIn(dir.path() / "out"), std::set<std::string>{"ecourse.exe"});
    EXPECT_EQ(ReadFileBytes(out), "earlier package");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWritingThePackage,
                         testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"Interrupt", SIGINT},
                                         SignalCase{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under nohup the hang-up is ignored: the package is written all the same.
TEST(WritingThePackage, AnIgnoredHangUpLeavesTheWriteAlone)
{
    TempDir dir;
    BuilderState state;
    state.ProductName = "Pond Life";
    state.DaysApart = "1";
    state.SourcePath = dir.Write("course/lesson.txt", "The first lesson.");
    const std::string out = dir.file("out/ecourse.exe");
    std::filesystem::create_directories(dir.path() / "out");
    const auto previous = std::signal(SIGHUP, SIG_IGN);
    HookFsync([](int) { ::kill(::getpid(), SIGHUP); });
    FakeWorld world;
    const std::string written = BuildWithBuilder(world, state, out);
    ClearOpenHook();
    std::signal(SIGHUP, previous);
    EXPECT_FALSE(written.empty()) << testing::PrintToString(world.messenger.Texts());
    EXPECT_EQ(NamesIn(dir.path() / "out"), std::set<std::string>{"ecourse.exe"});
}

TEST(WritingThePackage, GivesTheFinishedFileItsModeAndRestoresTheSignals)
{
    TempDir dir;
    BuilderState state = OneLessonCourse(dir, "1");
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    FakeWorld world;
    ASSERT_FALSE(BuildWithBuilder(world, state, dir.file("out.exe")).empty());
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(dir.file("out.exe")).permissions(),
              static_cast<std::filesystem::perms>(0755 & ~mask));
}

} // namespace

} // namespace kv
