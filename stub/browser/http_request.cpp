/*
 * Parses the bytes of an HTTP/1.x request and the value of a Range header, strictly and without
 * touching a socket. ParseRequest keeps no state: the caller passes everything received from the
 * first byte of the request and calls again with more until the result is complete or bad. It
 * finds the end of the header, checks the request line and each header line, and then takes the
 * body by its Content-Length. A bad result carries the HTTP status to answer with. ParseRange
 * works on its own and needs the file's size to settle the actual bounds.
 */
#include "stub/browser/http_request.h"

#include <algorithm>

namespace kv::http {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::size_t kMaxMethodBytes = 16;
// Five digits reach at most 99999, so std::stoul cannot overflow on a length that passed.
constexpr std::size_t kMaxContentLengthDigits = 5;

ParseResult Bad(int status)
{
    ParseResult result;
    result.status = ParseStatus::Bad;
    result.errorStatus = status;
    return result;
}

bool IsTokenChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Visible ASCII, space and tab, and the bytes of other scripts; never a
// control character.
bool IsValueChar(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7F);
}

// Space is excluded because it separates the parts of the request line; bytes outside ASCII must
// arrive percent-encoded.
bool IsTargetChar(unsigned char c)
{
    return c > 0x20 && c < 0x7F;
}

// Changes A to Z whatever the locale, leaving other bytes alone. Header names are stored in this
// form, and the lookups depend on it.
std::string ToLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

// The result is a view into the same text and lives no longer than that text.
std::string_view TrimWhiteSpace(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// What has arrived so far may already be refused: a stray LF or NUL is
// never part of a request, however much more follows.
bool HasForbiddenBytes(std::string_view head)
{
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\0')
            return true;
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r'))
            return true;
        // A CR as the very last byte is let through, since its LF may still be on the way.
        if (head[i] == '\r' && i + 1 < head.size() && head[i + 1] != '\n')
            return true;
    }
    return false;
}

bool ParseRequestLine(std::string_view line, Request& request, int& error)
{
    // The default for every failure below; just an overlong target and an unsupported version
    // replace it.
    error = 400;
    const std::size_t firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos || firstSpace == 0 || firstSpace > kMaxMethodBytes)
        return false;
    const std::string_view method = line.substr(0, firstSpace);
    if (!std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return false;
    // The version is everything after the second space, so a further space makes it match neither
    // known version and the line is refused.
    const std::size_t secondSpace = line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos)
        return false;
    const std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    if (target.empty() || target.front() != '/')
        return false;
    if (target.size() > kMaxTargetBytes) {
        error = 414;
        return false;
    }
    if (!std::all_of(target.begin(), target.end(), [](char c) { return IsTargetChar(static_cast<unsigned char>(c)); }))
        return false;
    const std::string_view version = line.substr(secondSpace + 1);
    if (version == "HTTP/1.1") {
        request.minorVersion = 1;
    } else if (version == "HTTP/1.0") {
        request.minorVersion = 0;
    } else {
        // "HTTP/2.0" has the right shape and gets 505, whereas "HTTP/2" or other text stays a 400.
        if (version.size() == 8 && version.substr(0, 5) == "HTTP/" && version[6] == '.')
            error = 505;
        return false;
    }
    request.method = std::string(method);
    request.target = std::string(target);
    return true;
}

bool ParseHeaderLine(std::string_view line, Request& request)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
        return false;
    const std::string_view value = line.substr(colon + 1);
    if (!std::all_of(value.begin(), value.end(), [](char c) { return IsValueChar(static_cast<unsigned char>(c)); }))
        return false;
    // A repeated name becomes a second entry, not a merged value; CountHeader relies on that to
    // notice duplicates.
    request.headers.emplace_back(ToLower(name), std::string(TrimWhiteSpace(value)));
    return true;
}

std::size_t CountHeader(const Request& request, std::string_view name)
{
    return static_cast<std::size_t>(std::count_if(request.headers.begin(), request.headers.end(),
                                                  [&](const auto& header) { return header.first == name; }));
}

} // namespace

// The name must be given in lower case. The first match wins, null means absent while an empty
// value is still found, and the pointer is valid as long as the headers stay unchanged.
const std::string* Request::Header(std::string_view name) const
{
    for (const auto& header : headers)
        if (header.first == name)
            return &header.second;
    return nullptr;
}

ParseResult ParseRequest(std::string_view bytes)
{
    const std::size_t end = bytes.find(kHeaderEnd);
    // The cut keeps the CRLF of the last header line but leaves out the body, which may hold any
    // bytes.
    const std::string_view head = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 2);
    if (HasForbiddenBytes(head.substr(0, std::min(head.size(), kMaxHeaderBytes))))
        return Bad(400);
    if (end == std::string_view::npos) {
        // With the limit reached and no end found, the header can no longer fit, so waiting for
        // more is pointless.
        if (bytes.size() >= kMaxHeaderBytes)
            return Bad(431);
        return {};
    }
    if (end + kHeaderEnd.size() > kMaxHeaderBytes)
        return Bad(431);

    ParseResult result;
    Request& request = result.request;
    // Each line in this view ends in CRLF, so the searches in the loop below find one every time.
    std::string_view rest = bytes.substr(0, end + kLineEnd.size());
    const std::size_t lineEnd = rest.find(kLineEnd);
    int error = 400;
    if (!ParseRequestLine(rest.substr(0, lineEnd), request, error))
        return Bad(error);
    rest.remove_prefix(lineEnd + kLineEnd.size());
    while (!rest.empty()) {
        const std::size_t next = rest.find(kLineEnd);
        const std::string_view line = rest.substr(0, next);
        // Folded lines (a continuation starting with white space) are
        // obsolete and a classic way to smuggle a header past a check.
        if (line.empty() || line.front() == ' ' || line.front() == '\t' || !ParseHeaderLine(line, request))
            return Bad(400);
        // Checked after each line, so a long list is given up at the first header too many.
        if (request.headers.size() > kMaxHeaderCount)
            return Bad(431);
        rest.remove_prefix(next + kLineEnd.size());
    }

    // Exactly one Host is needed; with two, a check could look at one while something else uses
    // the other.
    if (CountHeader(request, "host") != 1)
        return Bad(400);
    // The body is measured by Content-Length alone, so a chunked one could not be delimited.
    if (CountHeader(request, "transfer-encoding") != 0)
        return Bad(501);
    std::size_t bodySize = 0;
    if (const std::size_t count = CountHeader(request, "content-length"); count > 1) {
        return Bad(400);
    } else if (count == 1) {
        const std::string& value = *request.Header("content-length");
        if (value.empty() || value.size() > kMaxContentLengthDigits ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Bad(400);
        bodySize = static_cast<std::size_t>(std::stoul(value));
        if (bodySize > kMaxBodyBytes)
            return Bad(413);
    }

    const std::size_t headerSize = end + kHeaderEnd.size();
    // The header is sound but the body has not all come; the next call parses everything again
    // from the start.
    if (bytes.size() < headerSize + bodySize)
        return {};
    request.body = std::string(bytes.substr(headerSize, bodySize));
    // Bytes beyond this count do not belong to the request and are left to the caller.
    result.consumed = headerSize + bodySize;
    result.status = ParseStatus::Complete;
    return result;
}

namespace {

// Decimal digits only, as many as fit 64 bits; nullopt otherwise.
std::optional<std::uint64_t> ParseDecimal(std::string_view digits)
{
    // The largest number of 19 digits is still below 2^64, so the loop cannot overflow.
    if (digits.empty() || digits.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

} // namespace

// A value that is malformed or of another unit gives the default result, which HandleFile answers
// with the whole file. Unsatisfiable is kept for a well-formed range that has no byte in the file.
RangeResult ParseRange(std::string_view value, std::uint64_t size)
{
    constexpr std::string_view kUnit = "bytes=";
    value = TrimWhiteSpace(value);
    if (value.size() < kUnit.size() || ToLower(value.substr(0, kUnit.size())) != kUnit)
        return {};
    const std::string_view spec = TrimWhiteSpace(value.substr(kUnit.size()));
    const std::size_t dash = spec.find('-');
    // Several ranges in one header would need a multipart answer; the header is ignored instead.
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos)
        return {};
    const std::string_view from = TrimWhiteSpace(spec.substr(0, dash));
    const std::string_view to = TrimWhiteSpace(spec.substr(dash + 1));
    RangeResult result;
    if (from.empty()) {
        // The last n bytes.
        const std::optional<std::uint64_t> count = ParseDecimal(to);
        if (!count)
            return {};
        if (*count == 0 || size == 0) {
            result.status = RangeStatus::Unsatisfiable;
            return result;
        }
        result.status = RangeStatus::Part;
        // With 1000 bytes, "-200" gives 800 to 999, and "-5000" is cut to the whole file, 0 to
        // 999.
        result.range = {size - std::min(*count, size), size - 1};
        return result;
    }
    const std::optional<std::uint64_t> first = ParseDecimal(from);
    // An open end stands for the largest number and is cut to the last byte further down: "500-"
    // of 1000 bytes becomes 500 to 999.
    const std::optional<std::uint64_t> last = to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : ParseDecimal(to);
    if (!first || !last || *last < *first)
        return {};
    // An empty file ends here too, since any start is at or past 0; size - 1 below therefore
    // cannot wrap around.
    if (*first >= size) {
        result.status = RangeStatus::Unsatisfiable;
        return result;
    }
    result.status = RangeStatus::Part;
    result.range = {*first, std::min(*last, size - 1)};
    return result;
}

} // namespace kv::http
