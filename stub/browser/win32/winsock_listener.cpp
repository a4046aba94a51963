// <winsock2.h> must come before <windows.h>, which would bring the old
// <winsock.h> in.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "stub/browser/win32/winsock_listener.h"

#include "stub/browser/server_connection.h"

#include "common/win32/windows_api.h"

#include <algorithm>
#include <bcrypt.h>
#include <memory>
#include <vector>

namespace kv {

namespace {

using namespace serving;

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

// Receiver and sender of datagrams on 127.0.0.1, each connected to the
// other so the receiver takes nothing from any other socket.
bool MakeWakePair(SOCKET& receiver, SOCKET& sender)
{
    receiver = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    sender = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    sockaddr_in receiverAddress {};
    sockaddr_in senderAddress {};
    for (sockaddr_in* address : {&receiverAddress, &senderAddress}) {
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    int receiverLength = sizeof receiverAddress;
    int senderLength = sizeof senderAddress;
    const bool made =
        receiver != INVALID_SOCKET && sender != INVALID_SOCKET &&
        ::bind(receiver, reinterpret_cast<const sockaddr*>(&receiverAddress), sizeof receiverAddress) == 0 &&
        ::bind(sender, reinterpret_cast<const sockaddr*>(&senderAddress), sizeof senderAddress) == 0 &&
        ::getsockname(receiver, reinterpret_cast<sockaddr*>(&receiverAddress), &receiverLength) == 0 &&
        ::getsockname(sender, reinterpret_cast<sockaddr*>(&senderAddress), &senderLength) == 0 &&
        ::connect(receiver, reinterpret_cast<const sockaddr*>(&senderAddress), sizeof senderAddress) == 0 &&
        ::connect(sender, reinterpret_cast<const sockaddr*>(&receiverAddress), sizeof receiverAddress) == 0 &&
        MakeNonBlocking(receiver) && MakeNonBlocking(sender);
    if (!made) {
        for (SOCKET* socket : {&receiver, &sender}) {
            if (*socket != INVALID_SOCKET)
                ::closesocket(*socket);
            *socket = INVALID_SOCKET;
        }
    }
    return made;
}

} // namespace

std::optional<std::string> MakeToken()
{
    unsigned char bytes[kTokenBytes];
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::nullopt;
    std::string token = TokenText(bytes);
    ::SecureZeroMemory(bytes, sizeof bytes);
    return token;
}

struct WinsockListener::Connection {
    Connection(SOCKET s, std::int64_t now) : socket(s), client(now) {}
    SOCKET socket;
    ServerConnection client;
};

WinsockListener::WinsockListener()
    : m_listenSocket(INVALID_SOCKET), m_wakeReceiver(INVALID_SOCKET), m_wakeSender(INVALID_SOCKET)
{
    WSADATA data {};
    m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockListener::~WinsockListener()
{
    for (Connection& connection : m_connections)
        ::closesocket(connection.socket);
    for (const Socket socket : {m_listenSocket, m_wakeReceiver, m_wakeSender})
        if (socket != INVALID_SOCKET)
            ::closesocket(socket);
    if (m_started)
        ::WSACleanup();
}

bool WinsockListener::Listen()
{
    if (!m_started || m_listenSocket != INVALID_SOCKET)
        return false;
    // Not inherited by the programs we start (the reader's browser).
    SOCKET receiver = INVALID_SOCKET;
    SOCKET sender = INVALID_SOCKET;
    if (!MakeWakePair(receiver, sender))
        return false;
    m_wakeReceiver = receiver;
    m_wakeSender = sender;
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

void WinsockListener::RequestEnd()
{
    m_endRequested = true;
    // The sender exists from Listen on and is closed only with the listener;
    // a datagram lost to a full buffer still leaves one waiting.
    if (m_wakeSender != INVALID_SOCKET)
        ::send(m_wakeSender, "x", 1, 0);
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
        m_connections.emplace_back(socket, now);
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
    connection.client.Received(std::string_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), server, answer,
                               now);
    return true;
}

bool WinsockListener::WriteTo(Connection& connection, std::int64_t now)
{
    for (;;) {
        const std::optional<std::string_view> pending = connection.client.NextToSend(now);
        if (!pending)
            return false;
        if (pending->empty()) {
            // Half-close and read what may still come, so the answer is not
            // cut off by a reset.
            ::shutdown(connection.socket, SD_SEND);
            return true;
        }
        const std::size_t left = std::min<std::size_t>(pending->size(), kFileChunk);
        const int n = ::send(connection.socket, pending->data(), static_cast<int>(left), 0);
        if (n < 0)
            return WouldBlock();
        connection.client.Sent(static_cast<std::size_t>(n), now);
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
                       [](const Connection& c) { return c.client.GetState() == ServerConnection::State::Writing; });
}

ServeEnd WinsockListener::Serve(CourseServer& server, const std::function<bool()>& done)
{
    if (m_listenSocket == INVALID_SOCKET)
        return m_endRequested ? ServeEnd::Signal : ServeEnd::Idle;
    bool finishing = false;
    std::int64_t finishBy = 0;
    for (;;) {
        if (m_endRequested)
            return ServeEnd::Signal;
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
        fds.push_back({m_wakeReceiver, POLLRDNORM, 0});
        const bool accepting = !finishing && m_connections.size() < kMaxConnections;
        if (accepting)
            fds.push_back({m_listenSocket, POLLRDNORM, 0});
        for (const Connection& connection : m_connections) {
            const bool reading = connection.client.GetState() != ServerConnection::State::Writing;
            fds.push_back({connection.socket, static_cast<SHORT>(reading ? POLLRDNORM : POLLWRNORM), 0});
        }
        if (::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), kPollIntervalMs) == SOCKET_ERROR) {
            // A loop that cannot wait cannot serve: the run ends as if left.
            return ServeEnd::Idle;
        }
        if ((fds[0].revents & POLLRDNORM) != 0) {
            char wake[16];
            while (::recv(m_wakeReceiver, wake, sizeof wake, 0) > 0) {
            }
        }
        const std::int64_t after = NowMs();

        std::size_t index = accepting ? 2 : 1;
        for (auto it = m_connections.begin(); it != m_connections.end(); ++index) {
            Connection& connection = *it;
            const SHORT events = fds[index].revents;
            bool keep = true;
            if (events != 0) {
                switch (connection.client.GetState()) {
                case ServerConnection::State::Reading:
                    keep = (events & (POLLRDNORM | POLLHUP | POLLERR)) == 0 ||
                           ReadFrom(connection, server, !finishing, after);
                    break;
                case ServerConnection::State::Writing:
                    keep = (events & (POLLERR | POLLHUP)) == 0 && WriteTo(connection, after);
                    break;
                case ServerConnection::State::Draining:
                    keep = Drain(connection);
                    break;
                }
            } else if (connection.client.GetState() == ServerConnection::State::Reading && !finishing &&
                       connection.client.HasUnansweredBytes()) {
                // Bytes kept from a loop that was finishing.
                keep = ReadFrom(connection, server, true, after);
            }
            if (keep && after >= connection.client.Deadline())
                keep = false;
            if (!keep) {
                ::closesocket(connection.socket);
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
        if (accepting && (fds[1].revents & POLLRDNORM) != 0)
            AcceptConnections(after);
    }
}

} // namespace kv
