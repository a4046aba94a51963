// The server over a real loopback socket, with files read through a real
// extraction folder.
#include "stub/browser/course_server.h"
#include "stub/browser/posix/posix_browser_platform.h"
#include "stub/browser/server_connection.h"

#include "recording_messenger.h"
#include "temp_dir.h"
#include "stub/desktop/browser_hand_off.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kv {
namespace {

// Sends request to address:port and returns all it gets back; "" when the
// connection is refused.
std::string Exchange(const char* address, std::uint16_t port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    std::string answer;
    // A server that never answers fails the test, not hangs it.
    const timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform.Listen());
        token = *MakeToken();
        ::chmod(temp.path().c_str(), 0700);
        temp.Write("Part One.html", "<html><body>one</body></html>");
        temp.Write("big.jpg", std::string(300'000, 'j'));
        ASSERT_EQ(::symlink("/etc/passwd", temp.file("linked.html").c_str()), 0);
        folder = platform.OpenPackageFolder(temp.folder());
        ASSERT_NE(folder, nullptr);
        server = std::make_unique<CourseServer>(token, platform.Port(), nullptr);
        server->ShowCourse("Course", *folder, {"Part One.html", "big.jpg", "linked.html"}, "Part One.html",
                           "Part One.html", "");
        server->StartIdleClock(platform.NowMs());
        serving = std::thread([this] {
            platform.Serve(*server, [this] { return stop.load(); });
            ended = true;
        });
    }
    void TearDown() override
    {
        stop = true;
        if (serving.joinable())
            serving.join();
    }
    std::string Get(const std::string& path)
    {
        return Exchange("127.0.0.1", platform.Port(),
                        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(platform.Port()) + "\r\n\r\n");
    }

    TempDir temp;
    PosixBrowserPlatform platform;
    std::string token;
    std::unique_ptr<IPackageFolder> folder;
    std::unique_ptr<CourseServer> server;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::thread serving;
};

// A connection to the server that is made and then says nothing.
int OpenIdle(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

TEST_F(LoopbackTest, ServesTheCourseToTheTokenOnly)
{
    EXPECT_EQ(token.size(), 64u); // 256 bits
    const std::string page = Get("/" + token + "/Part%20One.html");
    EXPECT_EQ(page.substr(0, 15), "HTTP/1.1 200 OK");
    // The bar is inserted right after the body tag, so the page sent is not byte for byte the file
    // in the folder.
    EXPECT_NE(page.find("<html><body><div id=\"kv-course-bar\""), std::string::npos);
    // Without the token the answer is 404 rather than 403, so it does not tell the caller that the
    // page exists.
    EXPECT_EQ(Get("/Part%20One.html").substr(0, 12), "HTTP/1.1 404");
    EXPECT_EQ(Get("/" + std::string(64, '0') + "/Part%20One.html").substr(0, 12), "HTTP/1.1 404");
}

TEST_F(LoopbackTest, LargeFilesComeWholeAndLinksAreNotFollowed)
{
    const std::string picture = Get("/" + token + "/big.jpg");
    EXPECT_NE(picture.find("Content-Length: 300000\r\n"), std::string::npos);
    // 300000 bytes are more than four times the 65536-byte buffer in Exchange, so the body arrives
    // in at least five pieces, and comparing all of it shows that none is lost or repeated. The 4
    // skips the blank line that ends the headers.
    EXPECT_EQ(picture.substr(picture.find("\r\n\r\n") + 4), std::string(300'000, 'j'));
    // A name of the package that is a symbolic link in the folder.
    EXPECT_EQ(Get("/" + token + "/linked.html").substr(0, 12), "HTTP/1.1 404");
}

TEST_F(LoopbackTest, ListensOnTheLoopbackAddressOnly)
{
    // 127.0.0.2 is this machine too, but not the address the server is on.
    EXPECT_EQ(Exchange("127.0.0.2", platform.Port(), "GET / HTTP/1.1\r\n\r\n"), "");
}

TEST_F(LoopbackTest, AClientThatSendsNothingDoesNotHoldUpOthers)
{
    // This connection is opened first and left with half a request line. A loop that read one
    // client to the end before taking the next would wait on it, and the Get below would never
    // return.
    const int idle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(platform.Port());
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ::send(idle, "GET /", 5, MSG_NOSIGNAL);
    EXPECT_EQ(Get("/" + token + "/Part%20One.html").substr(0, 15), "HTTP/1.1 200 OK");
    ::close(idle);
}

TEST_F(LoopbackTest, TwoThousandIdleConnectionsDoNotKeepTheReaderOut)
{
    constexpr std::size_t kIdle = 2000;
    // Room for the flood, the server's own places and the reader.
    rlimit files {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlim_t wanted = kIdle + serving::kMaxConnections + 256;
    if (files.rlim_cur < wanted) {
        if (files.rlim_max < wanted)
            GTEST_SKIP() << "no room for " << wanted << " descriptors";
        rlimit raised = files;
        raised.rlim_cur = wanted;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    // Another local user holds 2,000 connections that never send a byte,
    // and opens a new one for each the server drops.
    std::vector<int> idle;
    for (std::size_t i = 0; i < kIdle; ++i)
        idle.push_back(OpenIdle(platform.Port()));
    std::atomic<bool> flooding{true};
    std::atomic<int> reopened{0};
    std::thread flood([&] {
        std::vector<pollfd> fds(idle.size());
        while (flooding) {
            for (std::size_t i = 0; i < idle.size(); ++i)
                fds[i] = {idle[i], POLLIN, 0};
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            for (std::size_t i = 0; i < idle.size(); ++i) {
                char byte;
                if (fds[i].revents != 0 && ::recv(idle[i], &byte, 1, 0) <= 0 && errno != EAGAIN) {
                    ::close(idle[i]);
                    idle[i] = OpenIdle(platform.Port());
                    ++reopened;
                }
            }
        }
    });
    // Meanwhile the reader reads on, each page within a bounded time. Until
    // its request comes, a reader's connection is one more stranger's: one
    // whose request is late (this thread held up between connect and send
    // on a loaded machine) may be dropped with them, and the reader asks
    // again, as a reload does, within the same time.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto start = std::chrono::steady_clock::now();
        const auto limit = start + std::chrono::seconds(5);
        std::string page;
        while (page.empty() && std::chrono::steady_clock::now() < limit)
            page = Get("/" + token + "/Part%20One.html");
        EXPECT_EQ(page.substr(0, 15), "HTTP/1.1 200 OK");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    EXPECT_FALSE(ended.load());
    // The server did drop strangers: the flood's thread hears of it once it
    // runs, which a loaded machine may put off for a while.
    const auto heard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reopened.load() == 0 && std::chrono::steady_clock::now() < heard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    flooding = false;
    flood.join();
    EXPECT_GT(reopened.load(), 0);
    for (const int fd : idle)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &files);
}

TEST_F(LoopbackTest, ServeEndsWhenIdle)
{
    stop = true;
    serving.join();
    server->SetIdleLimit(300);
    const std::int64_t start = platform.NowMs();
    server->StartIdleClock(start);
    stop = false;
    // An idle end that never comes fails here, by name, not at ctest's limit.
    const std::int64_t deadline = start + 10'000;
    EXPECT_EQ(platform.Serve(*server, [&] { return platform.NowMs() >= deadline; }), ServeEnd::Idle)
        << "no idle end within 10 s of a 300 ms limit";
}

} // namespace
} // namespace kv

namespace kv {
namespace {

TEST(LoopbackSignals, TerminationSignalsEndTheLoop)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        PosixBrowserPlatform platform;
        // The signal is raised after this and before Serve, so by then the platform must have
        // replaced the default action, which would end the test process, and must remember the
        // signal until the loop looks for it.
        ASSERT_TRUE(platform.Listen());
        CourseServer server(std::string(64, 'a'), platform.Port(), nullptr);
        server.StartIdleClock(platform.NowMs());
        ::raise(signal);
        EXPECT_EQ(platform.Serve(server, [] { return false; }), ServeEnd::Signal);
        // The run is over: later loops (an error page, the course) end at once.
        EXPECT_EQ(platform.Serve(server, [] { return false; }), ServeEnd::Signal);
    }
}

} // namespace
} // namespace kv

namespace kv {
namespace {

struct OpeningRow {
    const char* name;
    std::vector<std::pair<std::string, int>> programs; // on PATH, with the exit code each gives
    const char* browserVariable;                       // $BROWSER; null: unset
    ServeEnd end;
    const char* started; // the program that got the page, "" for none
};

const OpeningRow kOpenings[] = {
    {"xdg_open_first", {{"xdg-open", 0}, {"x-www-browser", 0}}, nullptr, ServeEnd::Done, "xdg-open"},
    {"xdg_open_fails_then_a_browser", {{"xdg-open", 3}, {"sensible-browser", 0}}, nullptr, ServeEnd::Done,
     "sensible-browser"},
    {"the_readers_browser_before_the_others", {{"xdg-open", 1}, {"mybrowser", 0}, {"firefox", 0}},
     "not-there:links %s:mybrowser", ServeEnd::Done, "mybrowser"},
    {"the_readers_command_with_arguments", {{"xdg-open", 1}, {"mybrowser", 0}}, "mybrowser %s --new-window",
     ServeEnd::Done, "mybrowser"},
    {"every_way_fails", {{"xdg-open", 1}, {"x-www-browser", 1}, {"chromium", 2}}, nullptr, ServeEnd::NoBrowser, ""},
    {"nothing_on_path", {}, nullptr, ServeEnd::NoBrowser, ""},
};

TEST(OpenBrowser, TriesTheWaysInTurnWhileTheLoopRuns)
{
    const char* savedPath = std::getenv("PATH");
    const std::string path = savedPath ? savedPath : "";
    const char* savedTmp = std::getenv("TMPDIR");
    const std::string tmp = savedTmp ? savedTmp : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    auto restoreTmp = [&] {
        savedTmp ? ::setenv("TMPDIR", tmp.c_str(), 1) : ::unsetenv("TMPDIR");
        savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
    };
    for (const OpeningRow& row : kOpenings) {
        SCOPED_TRACE(row.name);
        TempDir temp;
        const std::string bin = temp.file("bin");
        ::mkdir(bin.c_str(), 0700);
        ::mkdir(temp.file("tmp").c_str(), 0700);
        ::mkdir(temp.file("home").c_str(), 0700);
        ::setenv("HOME", temp.file("home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", temp.file("home/.config").c_str(), 1);
        for (const auto& [program, code] : row.programs)
            ::chmod(temp.Write("bin/" + program, "#!/bin/sh\necho " + program + " \"$1\" >> " + temp.file("log") +
                                                     "\nexit " + std::to_string(code) + "\n")
                        .c_str(),
                    0700);
        // Only the fakes: no browser of this machine may start.
        ::setenv("PATH", bin.c_str(), 1);
        row.browserVariable ? ::setenv("BROWSER", row.browserVariable, 1) : ::unsetenv("BROWSER");
        ::setenv("TMPDIR", temp.file("tmp").c_str(), 1);
        std::string page;
        {
            PosixBrowserPlatform platform;
            ASSERT_TRUE(platform.Listen());
            CourseServer server(std::string(64, 'b'), platform.Port(), nullptr);
            server.StartIdleClock(platform.NowMs());
            ASSERT_TRUE(platform.OpenBrowser(CourseAddress(platform.Port(), server.Token())));
            const std::int64_t start = platform.NowMs();
            auto started = [&] {
                std::ifstream log(temp.file("log"));
                const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
                return *row.started != '\0' && text.find(std::string(row.started) + " ") != std::string::npos;
            };
            const ServeEnd end = platform.Serve(server, [&] { return started() || platform.NowMs() - start > 5000; });
            EXPECT_EQ(end, row.end);
            // The last program started is the one that took the page.
            std::ifstream log(temp.file("log"));
            std::string program;
            for (std::string p, arg; log >> p >> arg;) {
                program = p;
                page = arg;
            }
            if (row.end == ServeEnd::Done) {
                EXPECT_EQ(program, row.started);
                // The page is the user's alone and names the course address only.
                struct stat st {};
                ASSERT_EQ(::stat(page.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u);
                ASSERT_EQ(::stat(page.substr(0, page.rfind('/')).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0700u);
            }
        }
        // Gone with the platform, folder and all.
        EXPECT_TRUE(std::filesystem::is_empty(temp.file("tmp")));
        EXPECT_TRUE(std::filesystem::is_empty(temp.file("home")));
        restoreTmp();
    }
    ::unsetenv("BROWSER");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("PATH", path.c_str(), 1);
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// The link hand-off's page in the shared temporary folder: removed at the
// end only while it is still the file this run wrote.
struct LeftPageRow {
    const char* name;
    // Done to the page's name before the hand-off (planted) or after it.
    std::function<void(const TempDir& dir, const std::string& page)> before, after;
    bool pageStays;
    std::string stays; // what the page's name holds at the end
};

TEST(LinkHandOffPage, OnlyTheFileThisRunWroteIsDeleted)
{
    const LeftPageRow rows[] = {
        {"its_own_page_goes", nullptr, nullptr, false, ""},
        {"a_planted_hard_link_stays",
         [](const TempDir& dir, const std::string& page) {
             ASSERT_EQ(::link(dir.Write("docs/notes.html", "the reader's notes").c_str(), page.c_str()), 0);
         },
         nullptr, true, "the reader's notes"},
        {"a_file_swapped_in_stays", nullptr,
         [](const TempDir& dir, const std::string& page) {
             std::filesystem::rename(dir.Write("swap", "someone else's"), page);
         },
         true, "someone else's"},
    };
    const char* savedPath = std::getenv("PATH");
    const std::string path = savedPath ? savedPath : "";
    for (const LeftPageRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        std::filesystem::create_directories(dir.file("tmp"));
        std::filesystem::create_directories(dir.file("bin"));
        const std::string page = dir.file("tmp/temp_webtool_help.html");
        // No opener and no browser: the page is the one way left.
        ::setenv("PATH", dir.file("bin").c_str(), 1);
        if (row.before)
            row.before(dir, page);
        ::setenv("TMPDIR", dir.file("tmp").c_str(), 1);
        {
            PosixDesktopServices desktop;
            RecordingMessenger messenger;
            BrowserHandOff handOff(desktop, messenger);
            handOff.OpenInUserBrowser("http://example.com/");
            EXPECT_EQ(handOff.RedirectPage(), page);
            if (row.after)
                row.after(dir, page);
        }
        ::unsetenv("TMPDIR");
        EXPECT_EQ(std::filesystem::exists(page), row.pageStays);
        if (row.pageStays) {
            EXPECT_EQ(ReadFileBytes(page), row.stays);
        }
    }
    ::setenv("PATH", path.c_str(), 1);
}

} // namespace
} // namespace kv
