/*
 * Carries one client through a single request and its answer, from Reading through Writing to
 * Draining. Received gathers bytes until a request is whole and stores the answer; the loop then
 * alternates NextToSend and Sent until an empty view comes back. Progress on the answer moves the
 * deadline after which the loop drops the connection.
 */
#include "stub/browser/server_connection.h"

#include "stub/browser/http_request.h"

#include <algorithm>
#include <utility>

namespace kv {

std::string TokenText(std::span<const unsigned char> bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(2 * bytes.size());
    for (const unsigned char b : bytes) {
        // The high half comes first and a leading zero stays: 0x0a gives "0a", so 32 bytes give 64
        // characters.
        token += kHex[b >> 4];
        token += kHex[b & 0xF];
    }
    return token;
}

void ServerConnection::Received(std::string_view bytes, CourseServer& server, bool answer, std::int64_t now)
{
    m_in.append(bytes);
    if (!answer || m_in.empty())
        return;
    // Parsing restarts from the first byte on each call. An incomplete request keeps its first
    // deadline, so trickled bytes gain no time.
    const http::ParseResult parsed = http::ParseRequest(m_in);
    if (parsed.status == http::ParseStatus::Incomplete)
        return;
    Response response = parsed.status == http::ParseStatus::Complete ? server.Handle(parsed.request, now)
                                                                     : CourseServer::Refusal(parsed.errorStatus);
    m_out = std::move(response.head) + response.body;
    m_file = std::move(response.file);
    m_fileLeft = response.fileBytes;
    m_tokened = response.tokened;
    m_in.clear();
    m_state = State::Writing;
    m_deadline = now + serving::kStalledWriteTimeoutMs;
}

std::optional<std::string_view> ServerConnection::NextToSend(std::int64_t now)
{
    if (m_written == m_out.size()) {
        m_out.clear();
        m_written = 0;
        // With full reads a 150 KiB file goes out as 64, 64 and 22 KiB; the next refill asks for
        // nothing, drops the file and starts draining.
        if (m_file) {
            // No more than the head promised, even of a file that grew.
            m_out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(serving::kFileChunk, m_fileLeft)));
            const std::optional<std::size_t> n = m_out.empty() ? std::optional<std::size_t>(0) : m_file->Read(m_out);
            if (!n)
                return std::nullopt;
            m_out.resize(*n);
            m_fileLeft -= *n;
            if (*n == 0)
                m_file.reset();
        }
        if (m_out.empty()) {
            m_state = State::Draining;
            m_deadline = now + serving::kDrainTimeoutMs;
            return std::string_view();
        }
    }
    return std::string_view(m_out).substr(m_written);
}

void ServerConnection::Sent(std::size_t n, std::int64_t now)
{
    m_written += n;
    m_deadline = now + serving::kStalledWriteTimeoutMs;
}

} // namespace kv
