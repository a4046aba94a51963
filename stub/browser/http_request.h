#pragma once
// A strict parser for the few requests the browser mode serves. Requests come
// from the loopback interface, which any local user and any web page the
// reader visits can reach: everything outside the plain form of HTTP/1.x is
// refused rather than guessed at.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::http {

// Request line and headers together; a browser sends well under 2 KB.
inline constexpr std::size_t kMaxHeaderBytes = 8192;
inline constexpr std::size_t kMaxTargetBytes = 2048;
inline constexpr std::size_t kMaxHeaderCount = 64;
// The only bodies are the small ones the mode's own pages post.
inline constexpr std::size_t kMaxBodyBytes = 8192;

struct Request {
    std::string method; // as sent: upper-case letters
    std::string target; // origin form, starting with "/"
    int minorVersion = 1;
    // Names lower-cased, values without surrounding white space.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the header called name (lower case); null when absent.
    const std::string* Header(std::string_view name) const;
};

enum class ParseStatus {
    Incomplete, // more bytes needed
    Complete,
    Bad,        // answer errorStatus and close
};

struct ParseResult {
    ParseStatus status = ParseStatus::Incomplete;
    Request request;          // Complete only
    std::size_t consumed = 0; // Complete: bytes of this request, body included
    int errorStatus = 0;      // Bad: 400, 413, 431, 501 or 505
};

// Parses the request at the start of bytes (what a connection has received
// so far). Refused: a bare LF or a NUL, folded or malformed header lines, a
// missing or repeated Host, a repeated or malformed Content-Length, any
// Transfer-Encoding, a target that is not in origin form, a version other
// than HTTP/1.0 and HTTP/1.1, and anything over the limits above.
ParseResult ParseRequest(std::string_view bytes);

// One range of a file: first and last byte, both included.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

enum class RangeStatus {
    Whole,         // no range asked, or one this server answers with the whole file
    Part,          // range holds the bytes to send
    Unsatisfiable, // no byte of the file is in it
};

struct RangeResult {
    RangeStatus status = RangeStatus::Whole;
    ByteRange range;
};

// The value of a Range header for a file of size bytes. One range of bytes
// ("a-b", "a-", "-n") is answered; several ranges, other units and anything
// malformed get the whole file, as a server may always choose.
RangeResult ParseRange(std::string_view value, std::uint64_t size);

} // namespace kv::http
