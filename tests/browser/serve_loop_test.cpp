// The serving loop on a clock of the test's own: sockets in memory, and time
// that jumps to the next thing a reader does, so half an hour of reading
// takes no time at all.
#include "fake_folder.h"

#include "stub/browser/serve_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kv {
namespace {

const std::string kToken(64, 'c');
constexpr std::uint16_t kPort = 40404;
constexpr IServeSockets::Handle kListener = 3;
constexpr std::int64_t kMinute = 60'000;

class FakeSockets final : public IServeSockets {
public:
    struct Peer {
        std::string sent;     // by the client, not yet received
        std::string answered; // what the server sent
        bool closed = false;  // by the server
    };

    // At atMs, a client connects and sends request.
    void At(std::int64_t atMs, std::string request) { m_script.emplace(atMs, std::move(request)); }
    const std::map<Handle, Peer>& Peers() const { return m_peers; }
    std::int64_t now = 0;

    bool Poll(std::span<const Wait> waits, std::span<Ready> ready, int timeoutMs) override
    {
        if (!AnyReady(waits)) {
            // Nothing to do: time runs on to the next step of the script.
            const std::int64_t until = now + timeoutMs;
            if (!m_script.empty() && m_script.begin()->first <= until) {
                now = std::max(now, m_script.begin()->first);
                Connect(m_script.begin()->second);
                m_script.erase(m_script.begin());
            } else {
                now = until;
            }
        }
        for (std::size_t i = 0; i < waits.size(); ++i) {
            const bool in = ReadyToRead(waits[i]);
            ready[i] = {in || waits[i].write, in, false, false};
        }
        return true;
    }
    std::optional<Handle> Accept(Handle) override
    {
        if (m_backlog.empty())
            return std::nullopt;
        const Handle next = m_backlog.front();
        m_backlog.erase(m_backlog.begin());
        return next;
    }
    std::ptrdiff_t Receive(Handle socket, std::span<char> buffer) override
    {
        Peer& peer = m_peers[socket];
        const std::size_t n = std::min(buffer.size(), peer.sent.size());
        m_wouldBlock = n == 0;
        if (n == 0)
            return -1;
        std::copy_n(peer.sent.begin(), n, buffer.begin());
        peer.sent.erase(0, n);
        return static_cast<std::ptrdiff_t>(n);
    }
    std::ptrdiff_t Send(Handle socket, std::string_view bytes) override
    {
        m_peers[socket].answered.append(bytes);
        return static_cast<std::ptrdiff_t>(bytes.size());
    }
    bool WouldBlock() override { return m_wouldBlock; }
    void ShutdownSend(Handle) override {}
    void Close(Handle socket) override { m_peers[socket].closed = true; }
    std::int64_t NowMs() override { return now; }
    std::optional<ServeEnd> EndRequested(bool) override { return std::nullopt; }

private:
    void Connect(std::string request)
    {
        const Handle socket = m_next++;
        m_peers[socket].sent = std::move(request);
        m_backlog.push_back(socket);
    }
    bool ReadyToRead(const Wait& wait) const
    {
        if (wait.handle == kListener)
            return !m_backlog.empty();
        const auto it = m_peers.find(wait.handle);
        return !wait.write && it != m_peers.end() && !it->second.sent.empty();
    }
    bool AnyReady(std::span<const Wait> waits) const
    {
        return std::any_of(waits.begin(), waits.end(), [this](const Wait& w) { return w.write || ReadyToRead(w); });
    }

    std::multimap<std::int64_t, std::string> m_script;
    std::vector<Handle> m_backlog;
    std::map<Handle, Peer> m_peers;
    Handle m_next = 10;
    bool m_wouldBlock = false;
};

// extra: header lines, each ending in CR LF.
std::string Get(const std::string& name, const std::string& extra = "")
{
    return "GET /" + kToken + "/" + name + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(kPort) + "\r\n" + extra +
           "\r\n";
}

const std::string kNavigation = "Sec-Fetch-Mode: navigate\r\n";

std::string Post(const std::string& command, const std::string& body)
{
    return "POST /" + kToken + "/-/" + command + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(kPort) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class ServeLoopClockTest : public ::testing::Test {
protected:
    ServeLoopClockTest() : server(kToken, kPort, nullptr)
    {
        folder.files = {{"One.html", "<html><body>one</body></html>"}, {"Two.html", "<html><body>two</body></html>"},
                        {"pic.png", "png"}};
        server.ShowCourse("Course", folder, {"One.html", "Two.html", "pic.png"}, "One.html", "One.html", "");
        server.StartIdleClock(0);
    }
    // Serves until the loop ends by itself or stopMs passes; the end and
    // when it came.
    std::pair<ServeEnd, std::int64_t> ServeUntil(std::int64_t stopMs)
    {
        const ServeEnd end = loop.Serve(sockets, kListener, IServeSockets::kNoSocket, server,
                                        [this, stopMs] { return sockets.now >= stopMs; });
        loop.CloseAll(sockets);
        return {end, sockets.now};
    }
    // Every one of count requests of the script got a 200 or a 204.
    void ExpectAllAnswered(std::size_t count)
    {
        EXPECT_EQ(sockets.Peers().size(), count);
        for (const auto& [socket, peer] : sockets.Peers()) {
            SCOPED_TRACE(socket);
            EXPECT_TRUE(peer.answered.starts_with("HTTP/1.1 200") || peer.answered.starts_with("HTTP/1.1 204"))
                << peer.answered.substr(0, 40);
        }
    }

    FakeFolder folder;
    CourseServer server;
    FakeSockets sockets;
    ServeLoop loop;
};

TEST_F(ServeLoopClockTest, AReaderWithoutJavaScriptReadsForAsLongAsPagesAreAsked)
{
    // A page every five minutes, and no script to say anything else.
    for (int i = 0; i <= 6; ++i)
        sockets.At(i * 5 * kMinute, Get(i % 2 == 0 ? "One.html" : "Two.html"));
    const auto [end, at] = ServeUntil(31 * kMinute);
    EXPECT_EQ(end, ServeEnd::Done);
    ExpectAllAnswered(7);
    // Then half an hour with no page at all ends the run.
    const auto [idle, when] = ServeUntil(120 * kMinute);
    EXPECT_EQ(idle, ServeEnd::Idle);
    EXPECT_GE(when, 60 * kMinute);
    EXPECT_LT(when, 61 * kMinute);
}

TEST_F(ServeLoopClockTest, APageHiddenForFiveMinutesKeepsItsCourse)
{
    sockets.At(0, Get("One.html"));
    sockets.At(100, Post("here", "tab1"));
    // Hidden (or frozen): not a ping for five minutes, then the reader is back.
    sockets.At(5 * kMinute, Get("Two.html"));
    const auto [end, at] = ServeUntil(6 * kMinute);
    EXPECT_EQ(end, ServeEnd::Done);
    ExpectAllAnswered(3);
    EXPECT_EQ(server.OpenPages(), 1u);
    // A page that never comes back ends the run after half an hour.
    const auto [idle, when] = ServeUntil(120 * kMinute);
    EXPECT_EQ(idle, ServeEnd::Idle);
    EXPECT_GE(when, 35 * kMinute);
}

TEST_F(ServeLoopClockTest, ClosingTheLastPageEndsTheRunSoon)
{
    sockets.At(0, Get("One.html", kNavigation));
    sockets.At(100, Post("here", "tab1"));
    sockets.At(200, Get("Two.html", kNavigation));
    sockets.At(300, Post("here", "tab2"));
    // One of two tabs closed: the other still reads.
    sockets.At(kMinute, Post("gone", "tab1"));
    // The last one goes while its picture still loads.
    sockets.At(2 * kMinute - 50, Get("pic.png", "Sec-Fetch-Mode: no-cors\r\n"));
    sockets.At(2 * kMinute, Post("gone", "tab2"));
    const auto [idle, when] = ServeUntil(120 * kMinute);
    EXPECT_EQ(idle, ServeEnd::Idle);
    EXPECT_GE(when, 2 * kMinute + CourseServer::IdleLimits{}.closedMs);
    EXPECT_LT(when, 2 * kMinute + CourseServer::IdleLimits{}.closedMs + 1000);
    ExpectAllAnswered(7);
}

TEST_F(ServeLoopClockTest, APageLeftForAPictureOfTheCourseIsNoEnd)
{
    sockets.At(0, Get("One.html"));
    sockets.At(100, Post("here", "tab1"));
    // The reader follows a link to the picture itself: its request comes,
    // then the page that linked to it says it is closed.
    sockets.At(kMinute, Get("pic.png", kNavigation));
    sockets.At(kMinute + 50, Post("gone", "tab1"));
    const auto [end, at] = ServeUntil(10 * kMinute);
    EXPECT_EQ(end, ServeEnd::Done);
    ExpectAllAnswered(4);
}

TEST_F(ServeLoopClockTest, AConnectionWithoutAWholeRequestHeadIsDroppedWithinTwoSeconds)
{
    sockets.At(0, "GET /" + kToken + "/One.html HTTP/1.1\r\nHost: 127.0.0.1");
    sockets.At(10'000, Get("One.html"));
    const auto [end, at] = ServeUntil(11'000);
    EXPECT_EQ(end, ServeEnd::Done);
    const FakeSockets::Peer& slow = sockets.Peers().begin()->second;
    EXPECT_TRUE(slow.closed);
    EXPECT_EQ(slow.answered, "");
    EXPECT_TRUE(sockets.Peers().rbegin()->second.answered.starts_with("HTTP/1.1 200"));
}

TEST_F(ServeLoopClockTest, ABrowserThatNeverComesEndsTheRunAfterAMinuteOrSo)
{
    const auto [idle, when] = ServeUntil(120 * kMinute);
    EXPECT_EQ(idle, ServeEnd::Idle);
    EXPECT_EQ(when, CourseServer::IdleLimits{}.firstVisitMs);
}

} // namespace
} // namespace kv
