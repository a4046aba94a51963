#pragma once
// The loopback server's loop, whatever the system: which sockets are waited
// on, what each event means, when a connection is dropped and when a run
// ends. A socket layer (posix/, win32/) gives only its system calls and the
// one descriptor that wakes the wait when the run is to end.

#include "stub/browser/browser_shell.h"
#include "stub/browser/server_connection.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string_view>

namespace kv {

class IServeSockets {
public:
    // A descriptor or a SOCKET; -1 (INVALID_SOCKET too) is none.
    using Handle = std::intptr_t;
    static constexpr Handle kNoSocket = -1;

    struct Wait {
        Handle handle;
        bool write; // else read
    };
    struct Ready {
        bool any = false;    // anything at all was reported
        bool in = false;     // something to receive or accept
        bool ended = false;  // hung up or failed: a receive tells which
        bool broken = false; // nothing more can be sent
    };

    virtual ~IServeSockets() = default;

    // Waits up to timeoutMs for any of waits; ready[i] tells of waits[i] (all
    // false when interrupted). False when waiting itself failed.
    virtual bool Poll(std::span<const Wait> waits, std::span<Ready> ready, int timeoutMs) = 0;
    // A new connection, non-blocking; nullopt when none is waiting.
    virtual std::optional<Handle> Accept(Handle listener) = 0;
    // Bytes received or sent, 0 when the peer closed (Receive), negative on
    // failure: WouldBlock then tells whether it is only for now.
    virtual std::ptrdiff_t Receive(Handle socket, std::span<char> buffer) = 0;
    virtual std::ptrdiff_t Send(Handle socket, std::string_view bytes) = 0;
    virtual bool WouldBlock() = 0;
    virtual void ShutdownSend(Handle socket) = 0;
    virtual void Close(Handle socket) = 0;
    // A monotonic clock in milliseconds.
    virtual std::int64_t NowMs() = 0;

    // An end of the run the system asks for, looked at before each round;
    // finishing is set while what is owed still goes out.
    virtual std::optional<ServeEnd> EndRequested(bool finishing) = 0;
    // The wake descriptor had something to read.
    virtual void Woken() {}
    // After each round's events.
    virtual void RoundDone(CourseServer&) {}
};

class ServeLoop {
public:
    using Handle = IServeSockets::Handle;

    // wake is the layer's descriptor that ends the wait when the run is to
    // end (kNoSocket when there is none; poll then skips it).
    // Answers requests with server until done() holds (then sends what is
    // still owed, within a time), the server is idle, or sockets asks for an
    // end. Connections outlive one run: bytes of a request that came while
    // finishing are answered by the next.
    ServeEnd Serve(IServeSockets& sockets, Handle listener, Handle wake, CourseServer& server,
                   const std::function<bool()>& done);
    // Before the sockets go.
    void CloseAll(IServeSockets& sockets);

private:
    struct Connection {
        Connection(Handle s, std::int64_t now, std::uint64_t r) : socket(s), client(now), round(r) {}
        Handle socket;
        ServerConnection client;
        std::uint64_t round; // of AcceptConnections that took it
    };

    void AcceptConnections(IServeSockets& sockets, Handle listener, std::int64_t now);
    // False when the connection is finished with.
    bool ReadFrom(IServeSockets& sockets, Connection& connection, CourseServer& server, bool answer,
                  std::int64_t now);
    bool WriteTo(IServeSockets& sockets, Connection& connection, std::int64_t now);
    bool Drain(IServeSockets& sockets, Connection& connection);
    bool OwesAnswer() const;
    // A connection can be taken: a free place, or a stranger's to drop.
    bool HasRoom() const;

    std::list<Connection> m_connections;
    std::uint64_t m_round = 0;
};

} // namespace kv
