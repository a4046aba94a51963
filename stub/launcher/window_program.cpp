#include "stub/launcher/window_program.h"

#include "stub/launcher/extracted_folder.h"
#include "stub/launcher/private_runtime_folder.h"
#include "stub/handover/posix/handover_socket.h"
#include "stub/runtime/package_loader.h"

#include "common/file_io.h"

#include <libdeflate.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

constexpr std::size_t kMaxCapturedBytes = 16 * 1024;
// MFD_EXEC of Linux 6.3, which the C library's headers may not name yet.
constexpr unsigned int kMemfdExec = 0x0010U;
constexpr std::array<int, 4> kWatchedSignals = {SIGTERM, SIGINT, SIGHUP, SIGCHLD};

int s_signalWriteEnd = -1;

void OnSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(s_signalWriteEnd, &byte, 1);
    errno = saved;
}

// The launcher's signals while its child runs, through a pipe the poll loop
// watches; the old dispositions come back when it goes.
class SignalPipe {
public:
    SignalPipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_readEnd.Reset(ends[0]);
        m_writeEnd.Reset(ends[1]);
        s_signalWriteEnd = ends[1];
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        for (std::size_t i = 0; i < kWatchedSignals.size(); ++i)
            ::sigaction(kWatchedSignals[i], &action, &m_old[i]);
        m_installed = true;
    }
    ~SignalPipe()
    {
        if (m_installed)
            for (std::size_t i = 0; i < kWatchedSignals.size(); ++i)
                ::sigaction(kWatchedSignals[i], &m_old[i], nullptr);
        s_signalWriteEnd = -1;
    }
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    bool Installed() const { return m_installed; }
    int ReadEnd() const { return m_readEnd.Get(); }

private:
    OwnedFd m_readEnd;
    OwnedFd m_writeEnd;
    std::array<struct sigaction, kWatchedSignals.size()> m_old{};
    bool m_installed = false;
};

// Inflates the deflated window program from the package file into image,
// inflatedLength bytes; false when the package does not hold it whole.
bool InflateInto(int image, const WindowProgram& program)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t lead = program.offset % static_cast<std::uint64_t>(page > 0 ? page : 4096);
    const std::size_t mappedLength = static_cast<std::size_t>(lead + program.length);
    void* packed = ::mmap(nullptr, mappedLength, PROT_READ, MAP_PRIVATE, program.packageFile,
                          static_cast<off_t>(program.offset - lead));
    if (packed == MAP_FAILED)
        return false;
    void* target = MAP_FAILED;
    if (::ftruncate(image, static_cast<off_t>(program.inflatedLength)) == 0)
        target = ::mmap(nullptr, program.inflatedLength, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, image, 0);
    bool whole = false;
    if (target != MAP_FAILED) {
        libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
        std::size_t inflated = 0;
        whole = inflater != nullptr &&
                libdeflate_deflate_decompress(inflater, static_cast<const unsigned char*>(packed) + lead,
                                              static_cast<std::size_t>(program.length), target,
                                              program.inflatedLength, &inflated) == LIBDEFLATE_SUCCESS &&
                inflated == program.inflatedLength;
        libdeflate_free_decompressor(inflater);
        // The write seal needs the writable mapping gone.
        ::munmap(target, program.inflatedLength);
    }
    ::munmap(packed, mappedLength);
    return whole;
}

bool CopyInto(int image, const WindowProgram& program)
{
    std::array<unsigned char, 64 * 1024> buffer{};
    std::uint64_t done = 0;
    while (done < program.length) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), program.length - done));
        const ssize_t n = ::pread(program.packageFile, buffer.data(), want, static_cast<off_t>(program.offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !WriteAllBytes(image, buffer.data(), static_cast<std::size_t>(n)))
            return false;
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The window program's bytes in a sealed anonymous memory file.
OwnedFd CopyIntoMemoryFile(const WindowProgram& program)
{
    // Where vm.memfd_noexec=1 makes memory files unexecutable unless asked
    // for (Linux 6.3 on), ask; older kernels refuse the flag, so ask without.
    OwnedFd image(::memfd_create("loftmere-window", MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemfdExec));
    if (!image.Valid() && errno == EINVAL)
        image.Reset(::memfd_create("loftmere-window", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!image.Valid())
        return image;
    if (!(program.inflatedLength != 0 ? InflateInto(image.Get(), program) : CopyInto(image.Get(), program)))
        return OwnedFd();
    ::fcntl(image.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return image;
}

// Puts fd at target without close-on-exec (dup2 onto itself would keep the flag).
bool PlaceDescriptor(int fd, int target)
{
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeWindowProgram(int image, int handoverEnd, int captureEnd, pid_t launcher,
                                      char* const* environment)
{
    // The window program ends (and cleans up) when the launcher dies.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != launcher)
        ::_exit(1);
    // A program that cannot open its window may abort; that is no crash the
    // reader should find a core file of.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!PlaceDescriptor(handoverEnd, kHandoverDescriptor) || !PlaceDescriptor(captureEnd, STDERR_FILENO))
        ::_exit(127);
    char name[] = "loftmere";
    char* const argv[] = {name, nullptr};
    ::fexecve(image, argv, environment);
    ::_exit(127);
}

std::span<const unsigned char> PackageTableData(const StubTables& tables)
{
    if (tables.packageTable.size() < pkg::kDataOffset + pkg::kDataSize)
        return {};
    return std::span<const unsigned char>(tables.packageTable).subspan(pkg::kDataOffset, pkg::kDataSize);
}

WindowRunResult NotStarted(std::string why)
{
    WindowRunResult result;
    result.startFailure = std::move(why);
    return result;
}

} // namespace

WindowRunResult RunWindowProgram(const WindowProgram& program, const StubTables& tables, int startTimeoutMs)
{
    OwnedFd image = CopyIntoMemoryFile(program);
    if (!image.Valid())
        return NotStarted("the window program could not be copied into memory");
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return NotStarted("no handover socket");
    OwnedFd handover(pair[0]);
    OwnedFd childHandover(pair[1]);
    int capture[2];
    if (::pipe2(capture, O_CLOEXEC) != 0)
        return NotStarted("no pipe for the window program's messages");
    OwnedFd captureRead(capture[0]);
    OwnedFd captureWrite(capture[1]);
    SignalPipe signals;
    if (!signals.Installed())
        return NotStarted("no signal pipe");
    PrivateRuntimeFolder runtimeFolder;
    std::vector<char*> environment = runtimeFolder.Environment();

    const pid_t launcher = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return NotStarted("the window program could not be started");
    if (child == 0)
        BecomeWindowProgram(image.Get(), childHandover.Get(), captureWrite.Get(), launcher, environment.data());
    childHandover.Reset();
    captureWrite.Reset();
    image.Reset();

    // A child that never reads it just dies with its end of the socket.
    SendHandover(handover.Get(), tables, program.packageFile, STDERR_FILENO);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
    bool ready = false;
    bool shown = false;
    bool terminationRequested = false;
    bool ended = false;
    int status = 0;
    std::string captured;
    OwnedFd folder;
    std::string folderPath;

    // One report from the child; false once its end is closed.
    const auto takeReport = [&]() {
        ReceivedReport report;
        switch (ReceiveReport(handover.Get(), report)) {
        case ReportStatus::Report:
            if (report.kind == WindowReport::Ready) {
                ready = true;
                captureRead.Reset(); // the child no longer writes to the pipe
            } else if (report.kind == WindowReport::Shown) {
                shown = true;
            } else if (!folder.Valid()) {
                folder = std::move(report.fd);
                folderPath = std::move(report.text);
            }
            return true;
        case ReportStatus::Closed:
            handover.Reset(); // poll ignores -1 from now on
            return false;
        case ReportStatus::Unreadable:
            return true;
        }
        return false;
    };

    while (!ended) {
        std::array<pollfd, 3> watch{{{signals.ReadEnd(), POLLIN, 0},
                                     {handover.Get(), POLLIN, 0},
                                     {captureRead.Get(), POLLIN, 0}}};
        int timeout = -1;
        if (!ready && !terminationRequested) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                captured += "\nthe window program did not report its window in time";
                break;
            }
            timeout = static_cast<int>(left);
        }
        const int n = ::poll(watch.data(), watch.size(), timeout);
        if (n < 0 && errno != EINTR)
            break;

        if ((watch[0].revents & POLLIN) != 0) {
            unsigned char signal;
            while (::read(signals.ReadEnd(), &signal, 1) == 1) {
                if (signal != SIGCHLD) {
                    terminationRequested = true;
                    ::kill(child, SIGTERM);
                }
            }
        }
        if ((watch[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            takeReport();
        if (captureRead.Valid() && (watch[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t got = ::read(captureRead.Get(), buffer, sizeof buffer);
            if (got > 0 && captured.size() < kMaxCapturedBytes)
                captured.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                captureRead.Reset();
        }
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        ended = done == child;
    }

    if (!ended) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // What the child said just before it ended is still in the socket.
    while (handover.Valid()) {
        pollfd pending{handover.Get(), POLLIN, 0};
        if (::poll(&pending, 1, 0) != 1 || !takeReport())
            break;
    }

    // However it ended, what it extracted goes.
    if (folder.Valid())
        RemoveExtractedFolder(folder.Get(), folderPath, ReadDirectory(PackageTableData(tables)));

    WindowRunResult result;
    result.extracted = folder.Valid();
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.endSignal = WTERMSIG(status);
    // Killed or aborted before its first page (Chromium's FATAL without
    // /dev/shm, a crashing graphics driver): another way may still work.
    const bool diedStarting = ready && !shown && !terminationRequested && WIFSIGNALED(status);
    if ((ready || terminationRequested) && !diedStarting) {
        result.outcome = WindowRunResult::Outcome::Ran;
        return result;
    }
    if (diedStarting)
        captured = "the window program was ended by signal " + std::to_string(result.endSignal) +
                   " before it showed its page";
    result.startFailure = std::move(captured);
    return result;
}

} // namespace kv
