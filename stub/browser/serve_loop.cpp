#include "stub/browser/serve_loop.h"

#include <algorithm>
#include <vector>

namespace kv {

using namespace serving;

void ServeLoop::CloseAll(IServeSockets& sockets)
{
    for (Connection& connection : m_connections)
        sockets.Close(connection.socket);
    m_connections.clear();
}

void ServeLoop::AcceptConnections(IServeSockets& sockets, Handle listener, std::int64_t now)
{
    ++m_round;
    // The oldest strangers make room; one accepted in this round is read at
    // least once before it can be dropped, so no more than a room full is
    // taken a round.
    auto oldest = m_connections.begin();
    for (std::size_t taken = 0; taken < kMaxConnections; ++taken) {
        const std::optional<Handle> socket = sockets.Accept(listener);
        if (!socket)
            return;
        m_connections.emplace_back(*socket, now, m_round);
        if (m_connections.size() <= kMaxConnections)
            continue;
        while (oldest != m_connections.end() && (oldest->client.Tokened() || oldest->round == m_round))
            ++oldest;
        if (oldest == m_connections.end()) {
            // Every place holds the reader's own: the newcomer waits no more.
            sockets.Close(m_connections.back().socket);
            m_connections.pop_back();
            return;
        }
        sockets.Close(oldest->socket);
        oldest = m_connections.erase(oldest);
    }
}

bool ServeLoop::HasRoom() const
{
    return m_connections.size() < kMaxConnections ||
           std::any_of(m_connections.begin(), m_connections.end(),
                       [](const Connection& c) { return !c.client.Tokened(); });
}

bool ServeLoop::ReadFrom(IServeSockets& sockets, Connection& connection, CourseServer& server, bool answer,
                         std::int64_t now)
{
    char buffer[kReadChunk];
    const std::ptrdiff_t n = sockets.Receive(connection.socket, buffer);
    if (n == 0)
        return false;
    if (n < 0 && !sockets.WouldBlock())
        return false;
    // A read that would block passes on an empty view instead of returning, so that a request
    // buffered while finishing is parsed now: poll does not report those bytes again.
    connection.client.Received(std::string_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), server, answer,
                               now);
    return true;
}

bool ServeLoop::WriteTo(IServeSockets& sockets, Connection& connection, std::int64_t now)
{
    for (;;) {
        const std::optional<std::string_view> pending = connection.client.NextToSend(now);
        if (!pending)
            return false;
        if (pending->empty()) {
            // Half-close and read what may still come, so the answer is not
            // cut off by a reset.
            sockets.ShutdownSend(connection.socket);
            return true;
        }
        // A short send loops: with 40000 of 65536 pending bytes taken, the next view holds the
        // other 25536. When the send would block, nothing is marked as sent and the same bytes are
        // offered again.
        const std::ptrdiff_t n = sockets.Send(connection.socket, *pending);
        if (n < 0)
            return sockets.WouldBlock();
        connection.client.Sent(static_cast<std::size_t>(n), now);
    }
}

// The deadline is left alone, so a client that keeps sending is still dropped when the drain time
// runs out.
bool ServeLoop::Drain(IServeSockets& sockets, Connection& connection)
{
    char buffer[kReadChunk];
    const std::ptrdiff_t n = sockets.Receive(connection.socket, buffer);
    return n > 0 || (n < 0 && sockets.WouldBlock());
}

// Draining connections do not count: their answer has been handed to the socket already.
bool ServeLoop::OwesAnswer() const
{
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [](const Connection& c) { return c.client.GetState() == ServerConnection::State::Writing; });
}

ServeEnd ServeLoop::Serve(IServeSockets& sockets, Handle listener, Handle wake, CourseServer& server,
                          const std::function<bool()>& done)
{
    bool finishing = false;
    std::int64_t finishBy = 0;
    std::vector<IServeSockets::Wait> waits;
    std::vector<IServeSockets::Ready> ready;
    for (;;) {
        if (const std::optional<ServeEnd> end = sockets.EndRequested(finishing))
            return *end;
        const std::int64_t now = sockets.NowMs();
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

        // No placeholder for the listener while it is not accepting: what
        // WSAPoll does with one differs between Windows versions.
        waits.clear();
        waits.push_back({wake, false});
        const bool accepting = !finishing && HasRoom();
        if (accepting)
            waits.push_back({listener, false});
        for (const Connection& connection : m_connections)
            waits.push_back({connection.socket, connection.client.GetState() == ServerConnection::State::Writing});
        ready.assign(waits.size(), IServeSockets::Ready {});
        // A loop that cannot wait cannot serve: the run ends as if left.
        if (!sockets.Poll(waits, ready, kPollIntervalMs))
            return ServeEnd::Idle;
        if (ready[0].in)
            sockets.Woken();
        const std::int64_t after = sockets.NowMs();

        std::size_t index = accepting ? 2 : 1;
        for (auto it = m_connections.begin(); it != m_connections.end(); ++index) {
            Connection& connection = *it;
            const IServeSockets::Ready& events = ready[index];
            bool keep = true;
            if (events.any) {
                switch (connection.client.GetState()) {
                case ServerConnection::State::Reading:
                    keep = !(events.in || events.ended) || ReadFrom(sockets, connection, server, !finishing, after);
                    break;
                case ServerConnection::State::Writing:
                    keep = !events.broken && WriteTo(sockets, connection, after);
                    break;
                case ServerConnection::State::Draining:
                    keep = Drain(sockets, connection);
                    break;
                }
            } else if (connection.client.GetState() == ServerConnection::State::Reading && !finishing &&
                       connection.client.HasUnansweredBytes()) {
                // Bytes kept from a loop that was finishing.
                keep = ReadFrom(sockets, connection, server, true, after);
            }
            if (keep && after >= connection.client.Deadline())
                keep = false;
            if (!keep) {
                sockets.Close(connection.socket);
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
        if (accepting && ready[1].in)
            AcceptConnections(sockets, listener, after);
        sockets.RoundDone(server);
    }
}

} // namespace kv
