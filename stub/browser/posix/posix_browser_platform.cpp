/*
 * Gives browser mode its Linux side: a listening loopback socket, the reader's browser started on
 * a redirect page, the package's files, the settings store and the loop that serves them. Listen
 * comes first, as it settles the host and port the address is made of; OpenBrowser then writes the
 * page and hands it to a thread, and Serve runs the shared loop through a small socket adapter.
 * That thread and the loop meet in a few members that tell how the opening went, so joins and the
 * order of writes matter. Descriptors are used in place of paths where a path could be swapped in
 * between.
 */
#include "stub/browser/posix/posix_browser_platform.h"

#include "stub/browser/ini_profile_store.h"
#include "common/owned_fd.h"
#include "common/profile_file_name.h"
#include "common/random_bytes.h"
#include "stub/browser/posix/redirect_folder.h"
#include "stub/browser/server_connection.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/posix/posix_file_system.h"
#include "stub/desktop/posix/user_folders.h"
#include "stub/desktop/posix/browser_commands.h"
#include "stub/desktop/posix/private_file.h"
#include "stub/desktop/posix/program_starter.h"
#include "stub/desktop/redirect_page.h"
#include "stub/desktop/posix/termination_signals.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

using namespace serving;


// One extracted file, open for reading. It owns the descriptor, and the size is the one measured
// at opening, so Size does not follow a later change of the file.
class PosixOpenedFile final : public IOpenedFile {
public:
    PosixOpenedFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    std::uint64_t Size() const override { return m_size; }
    std::optional<std::size_t> Read(std::span<char> buffer) override
    {
        // A read cut short by a signal before any byte came is simply repeated. Zero means the end
        // of the file, nullopt a real read error.
        for (;;) {
            const ssize_t n = ::read(m_fd.Get(), buffer.data(), buffer.size());
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                return std::nullopt;
        }
    }
    bool Seek(std::uint64_t offset) override
    {
        // The bound is checked before the cast, since a larger offset would turn negative as
        // off_t. An offset past the end is accepted, as lseek allows it; the next Read then
        // returns 0.
        return offset <= static_cast<std::uint64_t>(INT64_MAX) &&
               ::lseek(m_fd.Get(), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    }

private:
    OwnedFd m_fd;
    std::uint64_t m_size;
};

class PosixPackageFolder final : public IPackageFolder {
public:
    explicit PosixPackageFolder(int fd) : m_fd(fd) {}

    std::unique_ptr<IOpenedFile> Open(const std::string& name) override
    {
        // Relative to the folder's descriptor, never through a link, and
        // never blocking on something that is not a plain file.
        const int fd = ::openat(m_fd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat st {};
        // The kind is checked on the open descriptor, so the file examined is the very one that
        // will be read. Until PosixOpenedFile takes the descriptor over, each early return has to
        // close it by hand.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixOpenedFile>(fd, static_cast<std::uint64_t>(st.st_size));
    }

private:
    OwnedFd m_fd;
};

bool StartNamedProgram(const std::string& name, const std::string& argument)
{
    const std::optional<std::string> program = FindProgramOnPath(name, std::getenv("PATH"));
    return program && StartDetachedProgram(*program, argument);
}

} // namespace

std::optional<std::string> MakeToken()
{
    unsigned char bytes[kTokenBytes];
    if (!FillRandomBytes(bytes))
        return std::nullopt;
    std::string token = TokenText(bytes);
    // A plain memset of a buffer that is not read again may be optimised away; explicit_bzero is
    // not, so the raw token bytes do not linger on the stack.
    explicit_bzero(bytes, sizeof bytes);
    return token;
}

bool PosixDesktopServices::OpenAddress(const std::string& address)
{
    return StartNamedProgram("xdg-open", address);
}

bool PosixDesktopServices::OpenFile(const std::string& path)
{
    return StartNamedProgram("xdg-open", path);
}

std::optional<std::string> PosixDesktopServices::FindProgram(const std::string& name)
{
    return FindProgramOnPath(name, std::getenv("PATH"));
}

bool PosixDesktopServices::StartProgram(const std::string& path, const std::string& argument)
{
    return StartDetachedProgram(path, argument);
}

std::optional<std::string> PosixDesktopServices::GetTempDirectory()
{
    return GetTempDirectoryPath();
}

bool PosixDesktopServices::WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes)
{
    return m_files.Write(messenger, path, bytes);
}

void PosixDesktopServices::DeleteFile(const std::string& path)
{
    m_files.Delete(path);
}

// The loop's view of the system calls. Handles are plain descriptors and none is owned here, so an
// adapter can be made for one call and dropped; whatever must outlast it lives in the platform.
class PosixBrowserPlatform::Sockets final : public IServeSockets {
public:
    explicit Sockets(PosixBrowserPlatform& platform) : m_platform(platform) {}

    bool Poll(std::span<const Wait> waits, std::span<Ready> ready, int timeoutMs) override
    {
        std::vector<pollfd> fds;
        fds.reserve(waits.size());
        for (const Wait& wait : waits)
            fds.push_back({static_cast<int>(wait.handle), static_cast<short>(wait.write ? POLLOUT : POLLIN), 0});
        // An interrupted wait counts as success, but ready is not written then. Otherwise ready
        // needs at least as many slots as waits, matched by index.
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0)
            return errno == EINTR;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            const short events = fds[i].revents;
            ready[i] = {events != 0, (events & POLLIN) != 0, (events & (POLLHUP | POLLERR)) != 0,
                        (events & POLLERR) != 0};
        }
        return true;
    }

    std::optional<Handle> Accept(Handle listener) override
    {
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
        // asked for again here; without it one slow reader could stall the whole loop.
        const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        return fd;
    }

    std::ptrdiff_t Receive(Handle socket, std::span<char> buffer) override
    {
        return ::recv(static_cast<int>(socket), buffer.data(), buffer.size(), 0);
    }

    std::ptrdiff_t Send(Handle socket, std::string_view bytes) override
    {
        // MSG_NOSIGNAL turns a write to a connection the browser has closed into an EPIPE error;
        // the default SIGPIPE would end the process.
        return ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // Reads errno, so it must be asked straight after the call that failed, before anything else
    // can change it. An interrupted call counts as one to try again later.
    bool WouldBlock() override { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
    void ShutdownSend(Handle socket) override { ::shutdown(static_cast<int>(socket), SHUT_WR); }
    void Close(Handle socket) override { ::close(static_cast<int>(socket)); }
    std::int64_t NowMs() override { return m_platform.NowMs(); }

    std::optional<ServeEnd> EndRequested(bool finishing) override
    {
        if (finishing)
            return std::nullopt;
        // The request is remembered in m_terminated, so that a later Serve ends at once even
        // though the request has already been taken here.
        if (m_platform.m_signalFd >= 0 && TakeTerminationRequest(m_platform.m_signalFd)) {
            m_platform.m_terminated = true;
            return ServeEnd::Signal;
        }
        // Failed alone is not enough: a second attempt may find no further browser while the one
        // started earlier is still on its way to the page.
        if (m_platform.m_opening == Opening::Failed && !m_platform.m_anyStarted)
            return ServeEnd::NoBrowser;
        return std::nullopt;
    }

    void RoundDone(CourseServer& server) override
    {
        // Once the browser has come with the address, the page that told it
        // has done its work: nothing with the token stays on disk, even if
        // this run is killed later.
        if (server.TokenSeen() && m_platform.m_redirectFolder && m_platform.m_opening != Opening::Trying)
            m_platform.RemoveRedirectPage();
    }

private:
    PosixBrowserPlatform& m_platform;
};

PosixBrowserPlatform::PosixBrowserPlatform()
{
    m_signalFd = InstallTerminationSignals();
}

PosixBrowserPlatform::~PosixBrowserPlatform()
{
    // The opener thread uses this object's members, and a std::thread destroyed while joinable
    // ends the program, so the join comes before anything is taken down.
    if (m_opener.joinable())
        m_opener.join();
    Sockets sockets(*this);
    m_loop.CloseAll(sockets);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    RemoveRedirectPage();
}

void PosixBrowserPlatform::RemoveRedirectPage()
{
    m_redirectFolder.reset();
}

namespace {

// A listening socket at host:port (port 0: the kernel picks); -1 when the
// address is taken or cannot be had.
int ListenAt(std::uint32_t host, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The last run's connections may still wait out their TIME_WAIT there;
    // a socket that listens at the address still keeps it from us.
    const int yes = 1;
    // Only a fixed port can still be held by old connections; with port 0 the kernel picks a free
    // one.
    if (port != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool PosixBrowserPlatform::Listen(LoopbackAddress preferred)
{
    if (preferred.port != 0)
        m_listenFd = ListenAt(preferred.host, preferred.port);
    // Reached with no preferred port or when that address could not be had. The fallback may
    // differ in host as well as port, so callers must take both from the platform after Listen,
    // not from preferred.
    if (m_listenFd < 0)
        m_listenFd = ListenAt(kLoopbackHost, 0);
    if (m_listenFd < 0)
        return false;
    // With port 0 only the kernel knows the port it chose, so the bound address is read back from
    // the socket.
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_host = ntohl(address.sin_addr.s_addr);
    m_port = ntohs(address.sin_port);
    return true;
}

bool PosixBrowserPlatform::OpenBrowser(const std::string& address)
{
    // The page goes into a folder of its own: the extraction folder may not
    // exist yet, and must hold nothing that its clean-up does not remove.
    if (!m_redirectFolder)
        m_redirectFolder = RedirectFolder::Make(RedirectFolderPlaces());
    // An opener that has not been joined also refuses the call: assigning a new thread over a
    // joinable one would end the program. Further attempts go through OpenBrowserAgain.
    if (!m_redirectFolder || m_opener.joinable() || !m_redirectFolder->WritePage(address))
        return false;
    // The desktop's handler first, then the reader's $BROWSER, then the
    // browser programs the link hand-off tries: the launcher's rule too.
    m_ways = BrowserCommands(std::getenv("BROWSER"));
    m_nextWay = 0;
    StartOpener();
    return true;
}

// Goes on to the next way of opening the page. The address is not needed, because the page already
// written holds it. With three ways and the first one started, m_nextWay is 1 and this call begins
// at the second. Once the page has been removed there is nothing left to open and it returns
// false.
bool PosixBrowserPlatform::OpenBrowserAgain(const std::string&)
{
    if (m_opening == Opening::Trying)
        return true;
    // The finished thread is joined before m_nextWay and m_startedPrograms are read, since that
    // thread was the one changing them.
    if (m_opener.joinable())
        m_opener.join();
    if (!m_redirectFolder || m_nextWay >= m_ways.size() || m_startedPrograms.size() >= kMaxBrowsersStarted)
        return false;
    StartOpener();
    return true;
}

void PosixBrowserPlatform::StartOpener()
{
    // Set before the thread exists, so that the loop cannot mistake the result of the previous
    // attempt for this one's.
    m_opening = Opening::Trying;
    m_opener = std::thread([this, page = m_redirectFolder->PagePath()] {
        bool opened = false;
        while (!opened && m_nextWay < m_ways.size()) {
            // The index moves on before the way is tried, so one that is missing, a repeat or
            // fails to start is not tried again by a later attempt.
            const BrowserCommand& way = m_ways[m_nextWay++];
            const std::optional<std::string> program = FindProgramOnPath(way.words.front(), std::getenv("PATH"));
            if (!program)
                continue;
            // Another name of a browser that already had its chance (x-www-browser
            // is often the desktop's own) would only open a second tab.
            char resolved[PATH_MAX];
            // Links are followed to the real file, so two names of one program compare equal. If
            // that fails, the path as found is compared instead.
            const std::string real = ::realpath(program->c_str(), resolved) != nullptr ? resolved : *program;
            if (std::find(m_startedPrograms.begin(), m_startedPrograms.end(), real) != m_startedPrograms.end())
                continue;
            std::vector<std::string> words = CommandWords(way, page);
            // The full path replaces the bare name, so the program started is the one just looked
            // up and compared.
            words.front() = *program;
            opened = StartDetachedCommand(words);
            if (opened) {
                m_startedPrograms.push_back(real);
                m_anyStarted = true;
            }
        }
        // Written last, after m_anyStarted, because EndRequested reads the two together to decide
        // that no browser came up.
        m_opening = opened ? Opening::Opened : Opening::Failed;
    });
}

std::optional<std::string> PosixBrowserPlatform::OpeningPage() const
{
    if (!m_redirectFolder)
        return std::nullopt;
    return m_redirectFolder->PagePath();
}

void PosixBrowserPlatform::NotifyDesktop(const std::string& title, const std::string& text)
{
    // Best effort, never waited for long: the course is being served.
    if (const std::optional<std::string> program = FindProgramOnPath("notify-send", std::getenv("PATH")))
        StartDetachedCommand({*program, "--app-name=Loftmere", title, text}, std::chrono::milliseconds(200));
}

std::unique_ptr<IPackageFolder> PosixBrowserPlatform::OpenPackageFolder(const ExtractFolder& folder)
{
    // A descriptor of our own on the very folder start-up made: never its
    // path again, which another user might have swapped.
    const int fd = ::fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    return std::make_unique<PosixPackageFolder>(fd);
}

std::unique_ptr<IPackageFolder> PosixBrowserPlatform::OpenPackageFolder(const std::string& path)
{
    std::string folder = path;
    // With a slash at the end, open would follow a link in spite of O_NOFOLLOW. "/tmp/a//" becomes
    // "/tmp/a", while "/" alone is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Start-up made it for this user alone; anything else is not that folder.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixPackageFolder>(fd);
}

std::unique_ptr<IProfileStore> PosixBrowserPlatform::OpenProfileStore(const std::string& organisation,
                                                                      const std::string& application)
{
    // The window program's rule, so both modes keep one file.
    const std::optional<std::string> home = FindUserHome();
    if (!home)
        return nullptr;
    return std::make_unique<IniProfileStore>(UserConfigFolder(*home), organisation,
                                             ProfileApplicationName(application));
}

void PosixBrowserPlatform::PrintError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool PosixBrowserPlatform::StderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

std::int64_t PosixBrowserPlatform::NowMs()
{
    // The monotonic clock does not jump when the system time is set, so differences between two
    // readings hold; a single value is no time of day. 5 s and 250,000,000 ns give 5250.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

ServeEnd PosixBrowserPlatform::Serve(CourseServer& server, const std::function<bool()>& done)
{
    // A termination request taken during an earlier Serve still counts, so the loop is not entered
    // again.
    if (m_terminated)
        return ServeEnd::Signal;
    Sockets sockets(*this);
    return m_loop.Serve(sockets, m_listenFd, m_signalFd, server, done);
}

} // namespace kv
