// The server over a real Winsock loopback socket, in this process, with
// the files in memory.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "stub/browser/win32/winsock_listener.h"

#include "fake_folder.h"
#include "loopback_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace kv {
namespace {

// The server runs on its own thread while the test body is the client. Tests that call Serve
// themselves first stop and join that thread, so that listener and server are used by one Serve at
// a time.
class WinsockListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: the server is constructed with the port, which is known only once the
        // listener is bound.
        ASSERT_TRUE(listener.Listen());
        const std::optional<std::string> made = MakeToken();
        ASSERT_TRUE(made);
        token = *made;
        folder.files["Part One.html"] = "<html><body>one</body></html>";
        // Larger than the client's 65536-byte buffer, so the answer takes at least five reads.
        folder.files["big.jpg"] = std::string(300'000, 'j');
        server = std::make_unique<CourseServer>(token, listener.Port(), nullptr);
        server->ShowCourse("Course", folder, {"Part One.html", "big.jpg"}, "Part One.html", "Part One.html", "");
        server->StartIdleClock(WinsockListener::NowMs());
        serving = std::thread([this] { end = listener.Serve(*server, [this] { return stop.load(); }); });
    }
    void TearDown() override
    {
        // Set before the join, which would otherwise wait for a Serve that nobody has told to
        // stop. The joinable check covers tests that have joined already and a SetUp that failed
        // before the thread began.
        stop = true;
        if (serving.joinable())
            serving.join();
    }
    // extra is whole header lines, each with its own "\r\n", because the blank line that ends the
    // headers follows it directly.
    std::string Request(const std::string& method, const std::string& path, const std::string& extra = "")
    {
        return Exchange("127.0.0.1", listener.Port(),
                        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(listener.Port()) +
                            "\r\n" + extra + "\r\n");
    }
    std::string Get(const std::string& path) { return Request("GET", path); }

    WinsockListener listener;
    std::string token;
    FakeFolder folder;
    std::unique_ptr<CourseServer> server;
    std::atomic<bool> stop{false};
    // Starts as Idle, so the Done expected after a stop can only have come from Serve.
    std::atomic<ServeEnd> end{ServeEnd::Idle};
    std::thread serving;
};

TEST_F(WinsockListenerTest, ServesTheCourseToTheTokenOnly)
{
    EXPECT_EQ(token.size(), 64u); // 256 bits
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(listener.Port(), 0);
    const std::string page = Get("/" + token + "/Part%20One.html");
    EXPECT_EQ(page.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("<html><body><div id=\"kv-course-bar\""), std::string::npos);
    // A missing token and a wrong one get the same answer, which does not tell whether the file
    // exists.
    EXPECT_EQ(Get("/Part%20One.html").substr(0, 12), "HTTP/1.1 404");
    EXPECT_EQ(Get("/" + std::string(64, '0') + "/Part%20One.html").substr(0, 12), "HTTP/1.1 404");
    // Only the right token reached the folder.
    EXPECT_EQ(folder.opened, std::vector<std::string>{"Part One.html"});
}

TEST_F(WinsockListenerTest, TokensDiffer)
{
    EXPECT_NE(*MakeToken(), token);
}

TEST_F(WinsockListenerTest, LargeFilesComeWhole)
{
    const std::string picture = Get("/" + token + "/big.jpg");
    EXPECT_NE(picture.find("Content-Length: 300000\r\n"), std::string::npos);
    // Fatal, because npos + 4 wraps round to 3 and the next line would compare from the middle of
    // the status line.
    ASSERT_NE(picture.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(picture.substr(picture.find("\r\n\r\n") + 4), std::string(300'000, 'j'));
}

TEST_F(WinsockListenerTest, RequestsOverTheLimitsAreRefused)
{
    // The value alone is as long as the limit, so the name and line end take the headers over it.
    // Below, "/", the token and "/" put the target 66 characters over its own limit.
    const std::string longHeader = "X-Filler: " + std::string(http::kMaxHeaderBytes, 'x') + "\r\n";
    EXPECT_EQ(Request("GET", "/" + token + "/Part%20One.html", longHeader).substr(0, 12), "HTTP/1.1 431");
    EXPECT_EQ(Get("/" + token + "/" + std::string(http::kMaxTargetBytes, 'a')).substr(0, 12), "HTTP/1.1 414");
}

TEST_F(WinsockListenerTest, ListensOnTheLoopbackAddressOnly)
{
    // 127.0.0.2 is this machine too, but not the address the server is on.
    EXPECT_EQ(Exchange("127.0.0.2", listener.Port(), "GET / HTTP/1.1\r\n\r\n"), "");
}

TEST_F(WinsockListenerTest, AClientThatSendsNothingDoesNotHoldUpOthers)
{
    // Half a request line is sent and the socket stays open during the next request. A server that
    // waited for this client would leave Get blocked.
    const SOCKET idle = Connect("127.0.0.1", listener.Port());
    ASSERT_NE(idle, INVALID_SOCKET);
    ::send(idle, "GET /", 5, 0);
    EXPECT_EQ(Get("/" + token + "/Part%20One.html").substr(0, 15), "HTTP/1.1 200 OK");
    ::closesocket(idle);
}

TEST_F(WinsockListenerTest, StopsWhenDoneAndWhenIdle)
{
    stop = true;
    serving.join();
    EXPECT_EQ(end.load(), ServeEnd::Done);

    // Changed only after the join, when no other thread is using the server.
    server->SetIdleLimit(0);
    // An idle end that never comes fails here, by name, not as a program
    // killed by the runner's time limit.
    const std::int64_t deadline = WinsockListener::NowMs() + 10'000;
    EXPECT_EQ(listener.Serve(*server, [&] { return WinsockListener::NowMs() >= deadline; }), ServeEnd::Idle)
        << "no idle end within 10 s of a limit of 0";
}

TEST_F(WinsockListenerTest, AnEndRequestedElsewhereEndsServingForGood)
{
    stop = true;
    serving.join();
    // Asked for while Serve waits on its sockets, from another thread.
    std::thread ender([this] {
        ::Sleep(200);
        // The other Serve is given a condition that is never true, so Signal can only come from
        // this call.
        listener.RequestEnd();
    });
    EXPECT_EQ(listener.Serve(*server, [] { return false; }), ServeEnd::Signal);
    ender.join();
    EXPECT_TRUE(listener.EndRequested());
    // And every later Serve ends at once, even one that would be done.
    EXPECT_EQ(listener.Serve(*server, [] { return true; }), ServeEnd::Signal);
}

// The package's own address, and 127.0.0.1 when another socket holds it.
TEST(WinsockStableListen, TakesThePackagesAddressOrFallsBack)
{
    const LoopbackAddress preferred = StableAddress(1700000200, "Winsock Course");
    {
        // The scope closes both sockets at its end, which frees the preferred address for the
        // third listener.
        WinsockListener first;
        ASSERT_TRUE(first.Listen(preferred));
        EXPECT_EQ(first.Host(), preferred.host) << HostText(first.Host());
        EXPECT_EQ(first.Port(), preferred.port);
        WinsockListener second;
        // Listen still succeeds when the address is taken; only Host and Port show that it fell
        // back.
        ASSERT_TRUE(second.Listen(preferred));
        EXPECT_EQ(second.Host(), kLoopbackHost) << HostText(second.Host());
        EXPECT_NE(second.Port(), preferred.port);
    }
    WinsockListener again;
    ASSERT_TRUE(again.Listen(preferred));
    EXPECT_EQ(again.Host(), preferred.host) << HostText(again.Host());
    EXPECT_EQ(again.Port(), preferred.port);
}

} // namespace
} // namespace kv
