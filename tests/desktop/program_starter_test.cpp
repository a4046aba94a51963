#include "stub/desktop/posix/program_starter.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <tuple>
#include <ostream>
#include <filesystem>
#include <thread>

namespace kv {

namespace {

namespace fs = std::filesystem;

std::string MakeProgram(const TempDir& temp, const std::string& name, const std::string& body)
{
    const std::string path = temp.Write(name, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(StartDetachedProgram, PassesTheAddressAsOneIntactArgument)
{
    TempDir temp;
    const std::string out = temp.file("out");
    const std::string program =
        MakeProgram(temp, "browser", "printf '%s|%s' \"$#\" \"$1\" > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n");
    const std::string address = "http://example.com/a b\"c'd<e>$(f)&g;h";

    ASSERT_TRUE(StartDetachedProgram(program, address));
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFileBytes(out), "1|" + address);
}

TEST(StartDetachedProgram, FalseWhenTheProgramCannotRun)
{
    TempDir temp;
    EXPECT_FALSE(StartDetachedProgram(temp.file("absent"), "x"));
    const std::string plain = temp.Write("plain", "data");
    EXPECT_FALSE(StartDetachedProgram(plain, "x"));
}

// A launcher that fails at once (sensible-browser with no browser behind it)
// has not taken the address; one that ends well, or is still running when
// the watch ends, has.
struct ExitCase {
    const char* name;
    const char* body;
    bool started;
    int answerWithinMs; // an early end is known at once; the watch itself is 700 ms
};

const ExitCase kExitCases[] = {
    {"FailsAtOnce", "echo \"Couldn't find a suitable web browser!\" >&2; exit 1\n", false, 500},
    {"KilledAtOnce", "kill -9 $$\n", false, 500},
    {"EndsWellAtOnce", "exit 0\n", true, 500},
    {"StillRunningWhenTheWatchEnds", "sleep 1.2; exit 1\n", true, 1500},
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

// Each row with each way of waiting for the end: the process descriptor,
// and SIGCHLD as a kernel without process descriptors has it.
class StartDetachedProgramExit : public testing::TestWithParam<std::tuple<ExitCase, EndWait>> {};

TEST_P(StartDetachedProgramExit, FailureWithinTheWatchCountsAsRefused)
{
    const auto& [c, endWait] = GetParam();
    TempDir temp;
    const std::string program = MakeProgram(temp, "launcher", c.body);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StartDetachedProgram(program, "http://example.com/", std::chrono::milliseconds(700), endWait),
              c.started);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.answerWithinMs));
}

INSTANTIATE_TEST_SUITE_P(Launchers, StartDetachedProgramExit,
                         testing::Combine(testing::ValuesIn(kExitCases),
                                          testing::Values(EndWait::ProcessDescriptor, EndWait::ChildSignal)),
                         [](const testing::TestParamInfo<std::tuple<ExitCase, EndWait>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == EndWait::ProcessDescriptor ? "_ProcessDescriptor"
                                                                                            : "_ChildSignal");
                         });

// A SIGCHLD the caller ignores would have the kernel reap the program
// before the watch learns how it ended.
TEST(StartDetachedProgram, SeesAFailureWhenTheCallerIgnoresChildSignals)
{
    TempDir temp;
    const std::string program = MakeProgram(temp, "launcher", "exit 1\n");
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGCHLD, &ignore, &old);
    const bool started = StartDetachedProgram(program, "x", std::chrono::milliseconds(700), EndWait::ChildSignal);
    ::sigaction(SIGCHLD, &old, nullptr);
    EXPECT_FALSE(started);
}

} // namespace

} // namespace kv
