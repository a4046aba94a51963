#include "stub/viewer/program_starter.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr char kStarted = 'S';
constexpr char kFailed = 'F';

long long MonotonicMilliseconds()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// In the middle process: watches the program for up to watchMs and gives
// the verdict. Only async-signal-safe calls: the parent has threads.
char WatchProgram(pid_t program, long long watchMs)
{
    const long long end = MonotonicMilliseconds() + watchMs;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(program, &status, WNOHANG);
        if (done == program)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kStarted : kFailed;
        if (done < 0 && errno != EINTR)
            return kFailed;
        const long long left = end - MonotonicMilliseconds();
        if (left <= 0)
            return kStarted; // still running: it has taken the request
        ::poll(nullptr, 0, static_cast<int>(left < 10 ? left : 10));
    }
}

} // namespace

bool StartDetachedProgram(const std::string& path, const std::string& argument, std::chrono::milliseconds watch)
{
    return StartDetachedCommand({path, argument}, watch);
}

bool StartDetachedCommand(const std::vector<std::string>& words, std::chrono::milliseconds watch)
{
    if (words.empty())
        return false;
    // Everything the children need is made here: between fork and exec the
    // (multi-threaded) process may only make async-signal-safe calls.
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const std::string& path = words.front();
    const long long watchMs = watch.count();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;

    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program == 0) {
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        // The program outlives this process and is then nobody's child of ours.
        const char verdict = program < 0 ? kFailed : WatchProgram(program, watchMs);
        [[maybe_unused]] const ssize_t n = ::write(report[1], &verdict, 1);
        ::_exit(0);
    }

    ::close(report[1]);
    char verdict = kFailed;
    ssize_t n;
    do {
        n = ::read(report[0], &verdict, 1);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return n == 1 && verdict == kStarted;
}

} // namespace kv
