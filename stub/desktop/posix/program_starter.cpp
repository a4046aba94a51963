#include "stub/desktop/posix/program_starter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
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

// A descriptor that becomes readable when the program ends; -1 where the
// kernel has none (before Linux 5.3) or the headers do not name the call.
int OpenProcessDescriptor(pid_t program)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, program, 0));
#else
    static_cast<void>(program);
    errno = ENOSYS;
    return -1;
#endif
}

// Sleeps until the program may have ended or leftMs have passed: on its
// process descriptor, or for SIGCHLD, which the middle process keeps
// blocked so that an end before this call is still pending in it.
void WaitForEnd(int processFd, const sigset_t& childSignal, long long leftMs)
{
    if (processFd >= 0) {
        pollfd watch{processFd, POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>(leftMs));
        return;
    }
    struct timespec left {};
    left.tv_sec = static_cast<time_t>(leftMs / 1000);
    left.tv_nsec = static_cast<long>(leftMs % 1000) * 1000000L;
    ::sigtimedwait(&childSignal, nullptr, &left);
}

// In the middle process: watches the program for up to watchMs and gives
// the verdict. Only async-signal-safe calls: the parent has threads.
char WatchProgram(pid_t program, long long watchMs, EndWait endWait, const sigset_t& childSignal)
{
    const long long end = MonotonicMilliseconds() + watchMs;
    const int processFd = endWait == EndWait::ProcessDescriptor ? OpenProcessDescriptor(program) : -1;
    char verdict = kStarted; // still running at the end: it has taken the request
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(program, &status, WNOHANG);
        if (done == program) {
            verdict = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kStarted : kFailed;
            break;
        }
        if (done < 0 && errno != EINTR) {
            verdict = kFailed;
            break;
        }
        const long long left = end - MonotonicMilliseconds();
        if (left <= 0)
            break;
        WaitForEnd(processFd, childSignal, left);
    }
    if (processFd >= 0)
        ::close(processFd);
    return verdict;
}

} // namespace

bool StartDetachedProgram(const std::string& path, const std::string& argument, std::chrono::milliseconds watch)
{
    return StartDetachedCommand({path, argument}, watch, EndWait::ProcessDescriptor);
}

bool StartDetachedProgram(const std::string& path, const std::string& argument, std::chrono::milliseconds watch,
                          EndWait endWait)
{
    return StartDetachedCommand({path, argument}, watch, endWait);
}

bool StartDetachedCommand(const std::vector<std::string>& words, std::chrono::milliseconds watch, EndWait endWait)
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
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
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
        // An ignored SIGCHLD would reap the program before the watch sees
        // how it ended; a blocked one waits in the middle process for
        // sigtimedwait. The program gets the mask this process came with.
        ::sigaction(SIGCHLD, &defaultAction, nullptr);
        sigset_t inherited;
        ::sigprocmask(SIG_BLOCK, &childSignal, &inherited);
        const pid_t program = ::fork();
        if (program == 0) {
            ::sigprocmask(SIG_SETMASK, &inherited, nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        // The program outlives this process and is then nobody's child of ours.
        const char verdict = program < 0 ? kFailed : WatchProgram(program, watchMs, endWait, childSignal);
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
