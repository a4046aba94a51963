// <winsock2.h> must come before <windows.h>, which would bring the old
// <winsock.h> in.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "stub/browser/win32/winsock_listener.h"

#include "common/win32/windows_api.h"

#include <algorithm>
#include <bcrypt.h>
#include <memory>
#include <vector>

namespace kv {

namespace {

// The same figures as the Linux layer.
constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kFileChunk = 64 * 1024;
constexpr std::int64_t kRequestTimeoutMs = 10'000;
constexpr std::int64_t kStalledWriteTimeoutMs = 30'000;
constexpr std::int64_t kFlushTimeoutMs = 2'000;
constexpr std::int64_t kDrainTimeoutMs = 1'000;
constexpr int kPollIntervalMs = 500;

bool WouldBlock()
{
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

bool MakeNonBlocking(SOCKET socket)
{
    u_long on = 1;
    return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

} // namespace

std::optional<std::string> MakeToken()
{
    unsigned char bytes[kTokenBytes];
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(2 * kTokenBytes);
    for (const unsigned char byte : bytes) {
        token.push_back(kHex[byte >> 4]);
        token.push_back(kHex[byte & 0x0f]);
    }
    ::SecureZeroMemory(bytes, sizeof bytes);
    return token;
}

struct WinsockListener::Connection {
    enum class State { Reading, Writing, Draining };
    SOCKET socket = INVALID_SOCKET;
    State state = State::Reading;
    std::string in;
    std::string out;
    std::size_t written = 0;
    std::unique_ptr<IOpenedFile> file;
    std::int64_t deadline = 0;
};

WinsockListener::WinsockListener() : m_listenSocket(INVALID_SOCKET)
{
    WSADATA data {};
    m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockListener::~WinsockListener()
{
    for (Connection& connection : m_connections)
        ::closesocket(connection.socket);
    if (m_listenSocket != INVALID_SOCKET)
        ::closesocket(m_listenSocket);
    if (m_started)
        ::WSACleanup();
}

bool WinsockListener::Listen()
{
    if (!m_started || m_listenSocket != INVALID_SOCKET)
        return false;
    // Not inherited by the programs we start (the reader's browser).
    const SOCKET listening = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (listening == INVALID_SOCKET)
        return false;
    // No other program may bind the same address over ours.
    const BOOL exclusive = TRUE;
    ::setsockopt(listening, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof address;
    if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, SOMAXCONN) != 0 ||
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        !MakeNonBlocking(listening)) {
        ::closesocket(listening);
        return false;
    }
    m_listenSocket = listening;
    m_port = ntohs(address.sin_port);
    return true;
}

std::int64_t WinsockListener::NowMs()
{
    return static_cast<std::int64_t>(::GetTickCount64());
}

void WinsockListener::AcceptConnections(std::int64_t now)
{
    while (m_connections.size() < kMaxConnections) {
        const SOCKET socket = ::accept(m_listenSocket, nullptr, nullptr);
        if (socket == INVALID_SOCKET)
            return;
        if (!MakeNonBlocking(socket)) {
            ::closesocket(socket);
            continue;
        }
        Connection connection;
        connection.socket = socket;
        connection.deadline = now + kRequestTimeoutMs;
        m_connections.push_back(std::move(connection));
    }
}

bool WinsockListener::ReadFrom(Connection& connection, CourseServer& server, bool answer, std::int64_t now)
{
    char buffer[kReadChunk];
    const int n = ::recv(connection.socket, buffer, sizeof buffer, 0);
    if (n == 0)
        return false;
    if (n < 0 && !WouldBlock())
        return false;
    if (n > 0)
        connection.in.append(buffer, static_cast<std::size_t>(n));
    if (!answer || connection.in.empty())
        return true;
    const http::ParseResult parsed = http::ParseRequest(connection.in);
    if (parsed.status == http::ParseStatus::Incomplete)
        return true;
    Response response = parsed.status == http::ParseStatus::Complete ? server.Handle(parsed.request, now)
                                                                     : CourseServer::Refusal(parsed.errorStatus);
    connection.out = std::move(response.head) + response.body;
    connection.file = std::move(response.file);
    connection.in.clear();
    connection.state = Connection::State::Writing;
    connection.deadline = now + kStalledWriteTimeoutMs;
    return true;
}

bool WinsockListener::WriteTo(Connection& connection, std::int64_t now)
{
    for (;;) {
        if (connection.written == connection.out.size()) {
            connection.out.clear();
            connection.written = 0;
            if (connection.file) {
                connection.out.resize(kFileChunk);
                const std::optional<std::size_t> n = connection.file->Read(connection.out);
                if (!n)
                    return false;
                connection.out.resize(*n);
                if (*n == 0)
                    connection.file.reset();
            }
            if (connection.out.empty()) {
                // Half-close and read what may still come, so the answer is
                // not cut off by a reset.
                ::shutdown(connection.socket, SD_SEND);
                connection.state = Connection::State::Draining;
                connection.deadline = now + kDrainTimeoutMs;
                return true;
            }
        }
        const std::size_t left = std::min<std::size_t>(connection.out.size() - connection.written, kFileChunk);
        const int n = ::send(connection.socket, connection.out.data() + connection.written, static_cast<int>(left), 0);
        if (n < 0)
            return WouldBlock();
        connection.written += static_cast<std::size_t>(n);
        connection.deadline = now + kStalledWriteTimeoutMs;
    }
}

bool WinsockListener::Drain(Connection& connection)
{
    char buffer[kReadChunk];
    const int n = ::recv(connection.socket, buffer, sizeof buffer, 0);
    return n > 0 || (n < 0 && WouldBlock());
}

bool WinsockListener::OwesAnswer() const
{
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [](const Connection& c) { return c.state == Connection::State::Writing; });
}

ServeEnd WinsockListener::Serve(CourseServer& server, const std::function<bool()>& done)
{
    if (m_listenSocket == INVALID_SOCKET)
        return ServeEnd::Idle;
    bool finishing = false;
    std::int64_t finishBy = 0;
    for (;;) {
        const std::int64_t now = NowMs();
        if (!finishing) {
            if (done()) {
                // Requests still coming in wait for the next loop: the pages
                // they ask for change with what the caller does next.
                finishing = true;
                finishBy = now + kFlushTimeoutMs;
            } else if (server.IsIdle(now)) {
                return ServeEnd::Idle;
            }
        }
        if (finishing && (!OwesAnswer() || now >= finishBy))
            return ServeEnd::Done;

        // Only real sockets in the set: what WSAPoll does with a placeholder
        // differs between Windows versions.
        std::vector<WSAPOLLFD> fds;
        const bool accepting = !finishing && m_connections.size() < kMaxConnections;
        if (accepting)
            fds.push_back({m_listenSocket, POLLRDNORM, 0});
        for (const Connection& connection : m_connections) {
            const bool reading = connection.state != Connection::State::Writing;
            fds.push_back({connection.socket, static_cast<SHORT>(reading ? POLLRDNORM : POLLWRNORM), 0});
        }
        if (fds.empty()) {
            ::Sleep(kPollIntervalMs);
        } else if (::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), kPollIntervalMs) == SOCKET_ERROR) {
            // A loop that cannot wait cannot serve: the run ends as if left.
            return ServeEnd::Idle;
        }
        const std::int64_t after = NowMs();

        std::size_t index = accepting ? 1 : 0;
        for (auto it = m_connections.begin(); it != m_connections.end(); ++index) {
            Connection& connection = *it;
            const SHORT events = fds[index].revents;
            bool keep = true;
            if (events != 0) {
                switch (connection.state) {
                case Connection::State::Reading:
                    keep = (events & (POLLRDNORM | POLLHUP | POLLERR)) == 0 ||
                           ReadFrom(connection, server, !finishing, after);
                    break;
                case Connection::State::Writing:
                    keep = (events & (POLLERR | POLLHUP)) == 0 && WriteTo(connection, after);
                    break;
                case Connection::State::Draining:
                    keep = Drain(connection);
                    break;
                }
            } else if (connection.state == Connection::State::Reading && !finishing && !connection.in.empty()) {
                // Bytes kept from a loop that was finishing.
                keep = ReadFrom(connection, server, true, after);
            }
            if (keep && after >= connection.deadline)
                keep = false;
            if (!keep) {
                ::closesocket(connection.socket);
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
        if (accepting && (fds[0].revents & POLLRDNORM) != 0)
            AcceptConnections(after);
    }
}

} // namespace kv
