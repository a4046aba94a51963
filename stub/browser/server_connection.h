#pragma once
// One client of the loopback server, whatever the socket under it: the
// request as it arrives, the answer as it goes out (its file read a piece at
// a time), and the time by which the next step must happen. The socket
// layers (posix/, win32/) only receive, send and close; the figures below
// are the same for both.

#include "stub/browser/course_server.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

namespace serving {
// 256 bits: far beyond guessing, and the same length every run.
inline constexpr std::size_t kTokenBytes = 32;
// Connections of strangers are dropped, oldest first, to make room: only
// the reader's browser has the token, and its connections are never taken.
inline constexpr std::size_t kMaxConnections = 512;
inline constexpr std::size_t kReadChunk = 16 * 1024;
inline constexpr std::size_t kFileChunk = 64 * 1024;
// A connection that sends no whole request in this time is dropped: a
// browser sends its request at once.
inline constexpr std::int64_t kRequestTimeoutMs = 2'000;
// A reader that takes nothing of an answer for this long is gone.
inline constexpr std::int64_t kStalledWriteTimeoutMs = 30'000;
// What is owed when the loop is told to stop gets this long to go out.
inline constexpr std::int64_t kFlushTimeoutMs = 2'000;
inline constexpr std::int64_t kDrainTimeoutMs = 1'000;
inline constexpr int kPollIntervalMs = 500;
} // namespace serving

// The token's text: the random bytes in lower-case hex.
std::string TokenText(std::span<const unsigned char> bytes);

class ServerConnection {
public:
    enum class State {
        Reading,  // the request is coming in
        Writing,  // the answer is going out
        Draining, // answered and half-closed: what the client still sends is read and dropped
    };

    explicit ServerConnection(std::int64_t now) : m_deadline(now + serving::kRequestTimeoutMs) {}

    State GetState() const { return m_state; }
    std::int64_t Deadline() const { return m_deadline; }
    // Bytes of a request that was not answered yet (kept while the loop finished).
    bool HasUnansweredBytes() const { return !m_in.empty(); }
    // Its request carried the token: the reader's browser.
    bool Tokened() const { return m_tokened; }

    // Takes bytes that arrived (possibly none). When answer is set and a
    // whole request is in, server's answer becomes what is to be sent.
    void Received(std::string_view bytes, CourseServer& server, bool answer, std::int64_t now);

    // What is still to be sent, refilled from the answer's file; an empty
    // view once the whole answer is out (the state is then Draining and the
    // socket layer half-closes); nullopt when the file cannot be read.
    std::optional<std::string_view> NextToSend(std::int64_t now);
    // n bytes of NextToSend went out.
    void Sent(std::size_t n, std::int64_t now);

private:
    State m_state = State::Reading;
    std::string m_in;
    std::string m_out;
    std::size_t m_written = 0;
    std::unique_ptr<IOpenedFile> m_file;
    std::uint64_t m_fileLeft = 0;
    std::int64_t m_deadline;
    bool m_tokened = false;
};

} // namespace kv
