// <winsock2.h> must come before <windows.h>, which would bring the old
// <winsock.h> in.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "stub/browser/win32/winsock_listener.h"

#include "stub/browser/server_connection.h"

#include "common/random_bytes.h"
#include "common/win32/windows_api.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kv {

namespace {

using namespace serving;

// Reads the thread's last Winsock error, so ask right after the call that failed, before another
// one can replace it. An interrupted call counts as one to try again.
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
    // The port stays 0, so bind picks a free one for each socket. Only getsockname then tells
    // which, and each connect needs the other's port: bind both, read both, connect both.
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
    // Whichever socket was made is closed and both come back as INVALID_SOCKET, so after a failure
    // the caller has nothing to release.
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

// Null when no random bytes can be had; the callers then give up rather than go on without a
// token. The raw bytes are wiped with SecureZeroMemory because an ordinary memset of a buffer
// about to vanish may be optimised away.
std::optional<std::string> MakeToken()
{
    unsigned char bytes[kTokenBytes];
    if (!FillRandomBytes(bytes))
        return std::nullopt;
    std::string token = TokenText(bytes);
    ::SecureZeroMemory(bytes, sizeof bytes);
    return token;
}

// Puts the Winsock calls behind the interface the serving loop works with. It keeps no state but a
// reference to the listener, whose end flag and wake socket it reads, so Serve and the destructor
// can each make one for the moment.
class WinsockListener::Sockets final : public IServeSockets {
public:
    explicit Sockets(WinsockListener& listener) : m_listener(listener) {}

    bool Poll(std::span<const Wait> waits, std::span<Ready> ready, int timeoutMs) override
    {
        // ready[i] answers waits[i], so ready must be at least as long as waits. A timeout is no
        // failure: it returns true with nothing marked ready.
        std::vector<WSAPOLLFD> fds;
        fds.reserve(waits.size());
        for (const Wait& wait : waits)
            fds.push_back({ToSocket(wait.handle), static_cast<SHORT>(wait.write ? POLLWRNORM : POLLRDNORM), 0});
        if (::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs) == SOCKET_ERROR)
            return false;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // POLLHUP alone, for example, sets the first, third and fourth fields and leaves the
            // second, readable, false.
            const SHORT events = fds[i].revents;
            // A hang-up already ends sending here.
            ready[i] = {events != 0, (events & POLLRDNORM) != 0, (events & (POLLHUP | POLLERR)) != 0,
                        (events & (POLLHUP | POLLERR)) != 0};
        }
        return true;
    }

    std::optional<Handle> Accept(Handle listener) override
    {
        // A connection that cannot be made non-blocking would stall the single loop, so it is
        // closed and the next one taken. Null means either that none is waiting or that accept
        // failed; WouldBlock tells which.
        for (;;) {
            const SOCKET socket = ::accept(ToSocket(listener), nullptr, nullptr);
            if (socket == INVALID_SOCKET)
                return std::nullopt;
            if (MakeNonBlocking(socket))
                return static_cast<Handle>(socket);
            ::closesocket(socket);
        }
    }

    std::ptrdiff_t Receive(Handle socket, std::span<char> buffer) override
    {
        // Passed on as Winsock gives it: a count above 0, 0 once the other side has finished
        // sending, negative on an error, which includes having nothing to read yet.
        return ::recv(ToSocket(socket), buffer.data(), static_cast<int>(buffer.size()), 0);
    }

    std::ptrdiff_t Send(Handle socket, std::string_view bytes) override
    {
        // At most kFileChunk bytes go per call, and send may take fewer still, so the caller must
        // go on from the count returned.
        const std::size_t left = std::min<std::size_t>(bytes.size(), kFileChunk);
        return ::send(ToSocket(socket), bytes.data(), static_cast<int>(left), 0);
    }

    bool WouldBlock() override { return kv::WouldBlock(); }
    void ShutdownSend(Handle socket) override { ::shutdown(ToSocket(socket), SD_SEND); }
    void Close(Handle socket) override { ::closesocket(ToSocket(socket)); }
    std::int64_t NowMs() override { return WinsockListener::NowMs(); }

    std::optional<ServeEnd> EndRequested(bool) override
    {
        return m_listener.m_endRequested ? std::optional<ServeEnd>(ServeEnd::Signal) : std::nullopt;
    }

    void Woken() override
    {
        // Empties the socket, since a datagram left behind would make every later poll return at
        // once. The receiver is non-blocking, so the last recv fails instead of waiting.
        char wake[16];
        while (::recv(m_listener.m_wakeReceiver, wake, sizeof wake, 0) > 0) {
        }
    }

private:
    static SOCKET ToSocket(Handle handle) { return static_cast<SOCKET>(handle); }

    WinsockListener& m_listener;
};

WinsockListener::WinsockListener()
    : m_listenSocket(INVALID_SOCKET), m_wakeReceiver(INVALID_SOCKET), m_wakeSender(INVALID_SOCKET)
{
    WSADATA data {};
    // Winsock must be started before any socket is made. A failure is only remembered here; Listen
    // then returns false.
    m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockListener::~WinsockListener()
{
    // The loop's connections go first, then the listener's own sockets, and WSACleanup last,
    // because no socket call works after it. It is called only to match a WSAStartup that
    // succeeded.
    Sockets sockets(*this);
    m_loop.CloseAll(sockets);
    for (const Socket socket : {m_listenSocket, m_wakeReceiver, m_wakeSender})
        if (socket != INVALID_SOCKET)
            ::closesocket(socket);
    if (m_started)
        ::WSACleanup();
}

namespace {

// A listening socket at host:port (port 0: the system picks);
// INVALID_SOCKET when the address is taken or cannot be had.
SOCKET ListenAt(std::uint32_t host, std::uint16_t port)
{
    // The exclusive option below has to come before bind, which is where it takes effect.
    const SOCKET listening = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (listening == INVALID_SOCKET)
        return INVALID_SOCKET;
    // No other program may bind the same address over ours.
    const BOOL exclusive = TRUE;
    ::setsockopt(listening, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Host and port are kept in host byte order and swapped only here: port 20000, 0x4E20, is
    // stored as the bytes 4E 20.
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, SOMAXCONN) != 0 || !MakeNonBlocking(listening)) {
        ::closesocket(listening);
        return INVALID_SOCKET;
    }
    return listening;
}

} // namespace

// Works once: with a socket already listening, a further call returns false and leaves that one
// alone.
bool WinsockListener::Listen(LoopbackAddress preferred)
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
    SOCKET listening = preferred.port != 0 ? ListenAt(preferred.host, preferred.port) : INVALID_SOCKET;
    if (listening == INVALID_SOCKET)
        listening = ListenAt(kLoopbackHost, 0);
    if (listening == INVALID_SOCKET)
        return false;
    // Asked of the socket itself, since after the fallback neither the preferred address nor port
    // 0 says where it really listens. Host() and Port() hand this on for the page address.
    sockaddr_in address {};
    int length = sizeof address;
    if (::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(listening);
        return false;
    }
    m_listenSocket = listening;
    m_host = ntohl(address.sin_addr.s_addr);
    m_port = ntohs(address.sin_port);
    return true;
}

void WinsockListener::RequestEnd()
{
    // Set before the datagram is sent, so that a loop woken by it finds the request already there.
    m_endRequested = true;
    // The sender exists from Listen on and is closed only with the listener;
    // a datagram lost to a full buffer still leaves one waiting.
    if (m_wakeSender != INVALID_SOCKET)
        ::send(m_wakeSender, "x", 1, 0);
}

std::int64_t WinsockListener::NowMs()
{
    // Milliseconds since the system started, so a changed clock does not disturb timeouts; only
    // differences between two values mean anything.
    return static_cast<std::int64_t>(::GetTickCount64());
}

ServeEnd WinsockListener::Serve(CourseServer& server, const std::function<bool()>& done)
{
    // With nothing listening it returns at once, without ever calling done: Signal if an end was
    // asked for, otherwise Idle.
    if (m_listenSocket == INVALID_SOCKET)
        return m_endRequested ? ServeEnd::Signal : ServeEnd::Idle;
    // The wake receiver is handed over beside the listening socket so that RequestEnd can cut
    // short a poll that is waiting.
    Sockets sockets(*this);
    return m_loop.Serve(sockets, static_cast<IServeSockets::Handle>(m_listenSocket),
                        static_cast<IServeSockets::Handle>(m_wakeReceiver), server, done);
}

} // namespace kv
