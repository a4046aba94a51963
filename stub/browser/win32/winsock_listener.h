#pragma once
// The browser mode's server on Windows: a loopback socket served with
// WSAPoll, and the token from the system's random source (BCryptGenRandom).
// The same limits as the Linux layer: a request must come whole within a
// time, a reader that takes nothing of an answer is dropped, and the
// parser bounds what a request may hold.

#include "stub/browser/browser_shell.h"
#include "stub/browser/serve_loop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kv {

// 256 bits as 64 hex digits; nullopt when the system gives none.
std::optional<std::string> MakeToken();

class WinsockListener final {
public:
    WinsockListener();
    ~WinsockListener();
    WinsockListener(const WinsockListener&) = delete;
    WinsockListener& operator=(const WinsockListener&) = delete;

    // Listens at preferred when it can be had, else on 127.0.0.1 at a port
    // the system picks (stable_address.h); false when neither can.
    bool Listen(LoopbackAddress preferred = {});
    std::uint16_t Port() const { return m_port; }
    std::uint32_t Host() const { return m_host; }

    // Answers requests with server until done() holds (then sends what is
    // still owed), the server is idle, or RequestEnd was called (Signal,
    // from then on at once).
    ServeEnd Serve(CourseServer& server, const std::function<bool()>& done);

    // Ends the serving as a signal does on Linux; wakes a waiting Serve at
    // once. Safe from any thread (a console handler, a window's).
    void RequestEnd();
    bool EndRequested() const { return m_endRequested; }

    // A monotonic clock in milliseconds.
    static std::int64_t NowMs();

private:
    // WSAPoll and the Winsock calls under the shared loop.
    class Sockets;
    // SOCKET without <winsock2.h> in every file that includes this one.
    using Socket = std::uintptr_t;

    bool m_started = false;
    Socket m_listenSocket;
    // A loopback datagram pair in the poll set: RequestEnd sends on one so
    // WSAPoll, which waits on sockets only, returns.
    Socket m_wakeReceiver;
    Socket m_wakeSender;
    std::atomic<bool> m_endRequested{false};
    std::uint16_t m_port = 0;
    std::uint32_t m_host = kLoopbackHost;
    ServeLoop m_loop;
};

} // namespace kv
