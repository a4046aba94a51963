/*
 * Turns one parsed HTTP request into one answer for a course shown in the browser. Handle checks
 * the host, the method and the token in the address, and hands what follows the token to a
 * command, the root page or a stored file. The phase, set by the caller and moved on by the
 * reader's commands, decides what the root shows and whether files are served at all. Requests
 * also leave their time and the pages said to be open, from which IsIdle judges whether the reader
 * has left. The caller starts the idle clock first and keeps the package folder alive until
 * EndCourse.
 */
#include "stub/browser/course_server.h"
#include "common/text_ops.h"

#include "stub/browser/browser_pages.h"
#include "common/page_charset.h"
#include "stub/desktop/navigation_rule.h"

#include "common/file_kind.h"
#include "common/package_contract.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kv {

namespace {

// Pages are read whole to put the bar in; larger files are sent as they are.
constexpr std::uint64_t kMaxInjectedPageBytes = 64u << 20;

// The mode's own requests live under "-/": no package name holds a "/".
constexpr std::string_view kCommandPrefix = "-/";

std::string_view ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

std::string StatusLine(int status)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(ReasonPhrase(status)) + "\r\n";
}

// Every answer closes its connection: a page needs a handful of requests,
// and no connection state outlives one of them. The address holds the
// token, so no other site may see it as a referrer; the course's own
// requests keep their origin, which the commands check.
constexpr std::string_view kCommonHeaders = "Cache-Control: no-store\r\n"
                                            "X-Content-Type-Options: nosniff\r\n"
                                            "Referrer-Policy: same-origin\r\n"
                                            "Connection: close\r\n";

Response Content(int status, std::string_view contentType, std::string body, bool head,
                 std::string_view extraHeaders = {})
{
    Response response;
    response.status = status;
    // The length is taken before body is moved away below. A HEAD answer states the same length as
    // GET but carries no bytes.
    response.head = StatusLine(status) + "Content-Type: " + std::string(contentType) +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + std::string(kCommonHeaders) +
                    std::string(extraHeaders) + "\r\n";
    if (!head)
        response.body = std::move(body);
    return response;
}

Response Html(std::string body, bool head)
{
    return Content(200, "text/html; charset=utf-8", std::move(body), head);
}

// Status 303 makes the browser fetch the new address with GET even after a POST, so reloading the
// page does not send the command again. The location goes into the header as it is, so a name in
// it must already be percent-encoded.
Response SeeOther(const std::string& location)
{
    Response response;
    response.status = 303;
    response.head = StatusLine(303) + "Location: " + location + "\r\nContent-Length: 0\r\n" +
                    std::string(kCommonHeaders) + "\r\n";
    return response;
}

// A 204 answer has no body by the HTTP standard, so no Content-Type or Content-Length is written.
Response NoContent()
{
    Response response;
    response.status = 204;
    response.head = StatusLine(204) + std::string(kCommonHeaders) + "\r\n";
    return response;
}

// The comparison takes as long for a near miss as for a far one, so the
// token cannot be found a byte at a time.
bool SameToken(std::string_view given, std::string_view token)
{
    // Handle cuts the given text to the token's length, so this early return tells a caller
    // nothing about the token's bytes.
    if (given.size() != token.size())
        return false;
    // A bit that differs anywhere stays set to the end: 'a' ^ 'b' gives 3, and later equal bytes
    // cannot clear it.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    return difference == 0;
}

bool IsPageName(const std::string& name)
{
    return ClassifyStoredFile(name) == StoredKind::Page;
}

// What a stored file is sent as; only kinds of the table are ever written
// out, the fall-back is for a name that is not.
std::string ContentTypeOf(const std::string& name)
{
    const FileKind* kind = FindFileKind(name);
    return kind == nullptr ? std::string("application/octet-stream") : std::string(kind->mimeType);
}

// Reads up to the size the file reports, in as many calls as Read needs. The whole size is
// allocated at once, so the caller must bound it first, as HandleFile does.
std::optional<std::string> ReadAll(IOpenedFile& file)
{
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(file.Size()));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::optional<std::size_t> n = file.Read(std::span<char>(bytes.data() + filled, bytes.size() - filled));
        if (!n)
            return std::nullopt;
        // The file ended before its reported size; the resize after the loop cuts off the unfilled
        // tail.
        if (*n == 0)
            break;
        filled += *n;
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

// The closing slash matters: relative links in a page resolve below the token, and Handle refuses
// an address without it.
std::string CourseAddress(std::uint16_t port, std::string_view token, std::uint32_t host)
{
    return "http://" + HostText(host) + ":" + std::to_string(port) + "/" + std::string(token) + "/";
}

// Decodes exactly once, so "%2520" becomes "%20" and not a space. A "+" stays a "+".
std::optional<std::string> PercentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%2" the sign is at 1 and 1 + 2 reaches the
        // size of 3, so it is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "%2F" this is 2 * 16 + 15 = 47, the slash. The loop's own step then passes the "%"
        // and the line below passes the two digits.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char ch : text) {
        // A char may be signed; a negative value would be invalid for std::isalnum and a wrong
        // index into kHex. The UTF-8 bytes C3 A9 come out as "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

// The run starts in the Waiting phase with the activity time at 0. StartIdleClock must be called
// before the first IsIdle, or a clock already far along looks like a long silence.
CourseServer::CourseServer(std::string token, std::uint16_t port, LinkOpener openLink, std::uint32_t host)
    : m_token(std::move(token)), m_port(port), m_host(host), m_openLink(std::move(openLink))
{
}

void CourseServer::AskQuestion(std::string title, std::string text, bool defaultYes)
{
    m_phase = Phase::Question;
    m_title = std::move(title);
    m_questionText = std::move(text);
    m_defaultYes = defaultYes;
    // An answer to an earlier question must not be read as the answer to this one.
    m_answer.reset();
}

// The folder is borrowed, not owned: it must stay alive until EndCourse drops the pointer. The
// names are the full list of what HandleFile may open, compared byte for byte after decoding.
void CourseServer::ShowCourse(std::string title, IPackageFolder& folder, std::set<std::string> names,
                              std::string frontPage, std::string contentsPage, std::string helpPage)
{
    m_phase = Phase::Course;
    m_title = std::move(title);
    m_folder = &folder;
    m_names = std::move(names);
    m_frontPage = std::move(frontPage);
    m_contentsPage = std::move(contentsPage);
    m_helpPage = std::move(helpPage);
}

void CourseServer::EndCourse()
{
    // An error or a question on show stays on show; just a running course turns into the closed
    // page. The folder and the names are dropped in each phase.
    if (m_phase == Phase::Course)
        m_phase = Phase::Closed;
    m_folder = nullptr;
    m_names.clear();
}

void CourseServer::ShowError(std::string title, std::string text)
{
    m_phase = Phase::Error;
    m_title = std::move(title);
    m_errorText = std::move(text);
    // ErrorAcknowledged has to wait for a new OK, even when an earlier message was already
    // confirmed.
    m_errorAcknowledged = false;
}

// Needs no object, so a request that could not even be parsed gets its answer here too. The 405
// answer names the methods in Allow, as the HTTP standard asks.
Response CourseServer::Refusal(int status)
{
    const std::string text = std::string(ReasonPhrase(status)) + "\n";
    Response response;
    response.status = status;
    response.head = StatusLine(status) + "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                    std::to_string(text.size()) + "\r\n" + (status == 405 ? "Allow: GET, HEAD, POST\r\n" : "") +
                    "Connection: close\r\n\r\n";
    response.body = text;
    return response;
}

bool CourseServer::IsOwnHost(const std::string& value) const
{
    // Anything else is a page of another site whose name was made to point
    // at this machine (DNS rebinding).
    // Appended, not "literal" + string: GCC 12 at -O3 warns falsely of an
    // overlapping copy there (-Wrestrict).
    const std::string port = std::to_string(m_port);
    std::string address = HostText(m_host) + ":";
    address += port;
    std::string name = "localhost:";
    name += port;
    // The port is part of the match: with port 8080, "LocalHost:8080" passes and "localhost" alone
    // does not.
    return value == address || EqualsIgnoringAsciiCase(value, name);
}

bool CourseServer::IsOwnOrigin(const std::string& value) const
{
    // Another scheme, or the origin "null", becomes an empty string, which cannot match because an
    // own host contains at least a colon and a port.
    return IsOwnHost(value.substr(0, 7) == "http://" ? value.substr(7) : std::string());
}

// The order of the checks matters: the idle times below change after the token has matched, so a
// stray request cannot keep the run going.
Response CourseServer::Handle(const http::Request& request, std::int64_t nowMs)
{
    const std::string* host = request.Header("host");
    if (host == nullptr || !IsOwnHost(*host))
        return Refusal(403);
    if (request.method != "HEAD" && request.method != "POST" && request.method != "GET")
        return Refusal(405);

    const std::string_view target = request.target;
    const std::string_view path = target.substr(0, target.find('?'));
    // The place of the slash after the token. With the token "abc" it is 4: "/abc/x.htm" leaves
    // "x.htm", "/abc/" leaves the empty root, and "/abc" is too short and gets 404.
    const std::size_t tokenEnd = 1 + m_token.size();
    // The size test comes first because the index and the cut after it rely on it.
    if (path.size() <= tokenEnd || path[tokenEnd] != '/' || !SameToken(path.substr(1, m_token.size()), m_token))
        return Refusal(404);
    // Only a request that knows the token keeps the run alive.
    m_lastActivityMs = nowMs;
    m_tokenSeen = true;
    // Any other request shows that a page is still alive, so the countdown to the end is called
    // off. A "gone" must leave it standing, as several pages may report one after another.
    if (path.substr(tokenEnd + 1) != "-/gone")
        m_allClosedMs.reset();
    if (const std::string* mode = request.Header("sec-fetch-mode"); mode != nullptr && *mode == "navigate")
        m_lastNavigationMs = nowMs;

    // Whatever comes back is marked as tokened, refusals included.
    Response response = HandleTokened(path.substr(tokenEnd + 1), request, nowMs);
    response.tokened = true;
    return response;
}

Response CourseServer::HandleTokened(std::string_view rest, const http::Request& request, std::int64_t nowMs)
{
    const bool head = request.method == "HEAD";
    const bool post = request.method == "POST";
    if (rest.substr(0, kCommandPrefix.size()) == kCommandPrefix) {
        if (post) {
            // Browsers send Origin with a cross-site POST, so a page of another site is turned
            // away here. A request without the header goes on, having already shown the token.
            const std::string* origin = request.Header("origin");
            if (origin != nullptr && !IsOwnOrigin(*origin))
                return Refusal(403);
        }
        return HandleCommand(rest.substr(kCommandPrefix.size()), request, nowMs);
    }
    if (post)
        return Refusal(405);
    if (rest.empty())
        return HandleRoot(head);
    return HandleFile(rest, request, head);
}

Response CourseServer::HandleRoot(bool head)
{
    switch (m_phase) {
    case Phase::Waiting:
        return Html(MakeWaitingPage(m_title), head);
    case Phase::Question:
        return Html(MakeQuestionPage(m_title, m_questionText, m_defaultYes), head);
    case Phase::Course:
        // The front page is reached by a redirect, so it passes through HandleFile with its locked
        // pages and its bar like any other page. A name such as "My page.htm" is sent as
        // "My%20page.htm".
        return SeeOther("/" + m_token + "/" + PercentEncode(m_frontPage));
    case Phase::Error:
        return Html(MakeErrorPage(m_title, m_errorText), head);
    case Phase::Closed:
        break;
    }
    return Html(MakeClosedPage(m_title, kCourseClosedText), head);
}

// Three limits apply in turn. Before the first visit the quiet time runs from StartIdleClock.
// Afterwards either the time since the last page closed or the longer silence can end the run:
// with the default limits, a last page gone at 100,000 ms ends it at 110,000 ms if no other
// request comes.
bool CourseServer::IsIdle(std::int64_t nowMs) const
{
    const std::int64_t quiet = nowMs - m_lastActivityMs;
    if (!m_tokenSeen)
        return quiet >= m_limits.firstVisitMs;
    if (m_allClosedMs && nowMs - *m_allClosedMs >= m_limits.closedMs)
        return true;
    return quiet >= m_limits.silenceMs;
}

void CourseServer::NotePage(bool open, const std::string& body, std::int64_t nowMs)
{
    // A page names itself with a few random letters; nothing else is kept.
    const bool plain = !body.empty() && body.size() <= 64 && std::all_of(body.begin(), body.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
    // A body that is empty, over 64 bytes or not made of letters and digits is ignored, so what is
    // stored per page stays small.
    if (!plain)
        return;
    if (open) {
        // The set counts a page once however often it reports. Once a page could not be counted,
        // an empty set no longer proves that all are closed, so the flag stays set for the rest of
        // the run.
        if (m_openPages.size() < kMaxOpenPages)
            m_openPages.insert(body);
        else
            m_tooManyPages = true;
        return;
    }
    m_openPages.erase(body);
    // With a navigation at 10,000 ms, a "gone" at 12,000 ms counts as moving on, while one at
    // 13,001 ms starts the countdown. The starting navigation time lies far in the past but not at
    // the lowest value, so the subtraction does not overflow.
    if (m_openPages.empty() && !m_tooManyPages && nowMs - m_lastNavigationMs > kNavigationMs)
        m_allClosedMs = nowMs;
}

Response CourseServer::HandleCommand(std::string_view command, const http::Request& request, std::int64_t nowMs)
{
    const bool post = request.method == "POST";
    const bool head = request.method == "HEAD";
    if (command == "kv.js") {
        if (post)
            return Refusal(405);
        return Content(200, "text/javascript; charset=utf-8", std::string(CourseScript()), head);
    }
    // A known command asked for with GET or HEAD gets 405, an unknown one 404. This list must be
    // kept in step with the branches below.
    if (!post)
        return Refusal(command == "ping" || command == "here" || command == "gone" || command == "accept" ||
                               command == "refuse" || command == "close" || command == "ok" || command == "open"
                           ? 405
                           : 404);
    // Nothing is left to do: Handle has already renewed the activity time.
    if (command == "ping")
        return NoContent();
    if (command == "here" || command == "gone") {
        NotePage(command == "here", request.body, nowMs);
        return NoContent();
    }
    if (command == "accept" || command == "refuse") {
        // A second press or an old tab comes too late to change the answer and is led to whatever
        // the root shows now.
        if (m_phase != Phase::Question)
            return SeeOther("/" + m_token + "/");
        m_answer = command == "accept";
        if (*m_answer) {
            // The question is answered: until the caller shows what comes
            // next, the root only asks the browser to wait.
            m_phase = Phase::Waiting;
            return SeeOther("/" + m_token + "/");
        }
        m_phase = Phase::Closed;
        return Html(MakeClosedPage(m_title, kTermsDeclinedText), false);
    }
    // Accepted in any phase. The server merely records the wish; the caller reads CloseRequested
    // and ends the run.
    if (command == "close") {
        m_closeRequested = true;
        m_phase = Phase::Closed;
        return Html(MakeClosedPage(m_title, kCourseClosedText), false);
    }
    if (command == "ok") {
        // A repeated OK gets the same page but changes nothing, as the phase has moved on.
        if (m_phase == Phase::Error) {
            m_errorAcknowledged = true;
            m_phase = Phase::Closed;
        }
        return Html(MakeClosedPage(m_title, kCourseClosedText), false);
    }
    if (command == "open") {
        // The same rule as the window's: only a marked address leaves, and
        // only as http or https.
        const std::optional<std::string> address = GetExternalLinkTarget(request.body);
        const bool plain = std::none_of(request.body.begin(), request.body.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
        // Links are opened just while a course is on show. Control characters are refused in the
        // raw body, not in the extracted address.
        if (m_phase != Phase::Course || !address || !plain)
            return Refusal(400);
        // The opener runs before the answer is made, so the page waits for it. Its message becomes
        // the body, empty when there is none or no opener is set.
        return Content(200, "text/plain; charset=utf-8", m_openLink ? m_openLink(*address) : std::string(), false);
    }
    return Refusal(404);
}

Response CourseServer::HandleFile(std::string_view segment, const http::Request& request, bool head)
{
    const std::optional<std::string> name = PercentDecode(segment);
    // "%00" decodes to a NUL, which would end the name early wherever it is handled as a C string.
    if (!name || name->find('\0') != std::string::npos)
        return Refusal(400);
    // Only names of this package's extracted files: no folder, no "..", no
    // listing, no absolute path can be among them.
    if (m_phase != Phase::Course || m_folder == nullptr || m_names.count(*name) == 0)
        return Refusal(404);
    // Asked before the file is opened, so a replaced page never touches the stored one. The
    // replacement gets the same bar and charset handling as a stored page.
    if (m_lockedPages) {
        if (std::optional<std::string> page = m_lockedPages(*name)) {
            const std::string charset = PageCharset(*page);
            return Content(200, charset.empty() ? "text/html" : "text/html; charset=" + charset,
                           InjectCourseBar(*page, {m_contentsPage, m_helpPage}), head);
        }
    }
    std::unique_ptr<IOpenedFile> file = m_folder->Open(*name);
    if (!file)
        return Refusal(404);

    // Pages ignore Range: the inserted bar changes the length and the offsets, so parts of the
    // stored file would not fit what is shown.
    if (IsPageName(*name) && file->Size() <= kMaxInjectedPageBytes) {
        const std::optional<std::string> page = ReadAll(*file);
        if (!page)
            return Refusal(404);
        // When no charset is found the header names none, which leaves the choice to the browser
        // rather than stating a wrong one.
        const std::string charset = PageCharset(*page);
        return Content(200, charset.empty() ? "text/html" : "text/html; charset=" + charset,
                       InjectCourseBar(*page, {m_contentsPage, m_helpPage}), head);
    }
    // Any other file may be asked for in parts: a video is sought that way,
    // and a browser takes the length of a sound from its end.
    const std::uint64_t size = file->Size();
    const std::string* rangeHeader = request.Header("range");
    http::RangeResult range;
    // If-Range asks for a part only if the file is unchanged. The answers carry no ETag or date to
    // compare with, so the whole file is sent.
    if (rangeHeader != nullptr && request.Header("if-range") == nullptr)
        range = http::ParseRange(*rangeHeader, size);
    const std::string type = "Content-Type: " + ContentTypeOf(*name) + "\r\n";
    if (range.status == http::RangeStatus::Unsatisfiable) {
        Response response;
        response.status = 416;
        response.head = StatusLine(416) + type + "Content-Range: bytes */" + std::to_string(size) +
                        "\r\nContent-Length: 0\r\n" + std::string(kCommonHeaders) + "\r\n";
        return response;
    }
    Response response;
    std::uint64_t first = 0;
    std::uint64_t count = size;
    std::string extra;
    if (range.status == http::RangeStatus::Part) {
        first = range.range.first;
        // Both ends are inclusive: "bytes=100-199" of a 1000-byte file gives first 100, count 100
        // and "bytes 100-199/1000".
        count = range.range.last - range.range.first + 1;
        if (!file->Seek(first))
            return Refusal(404);
        response.status = 206;
        extra = "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(range.range.last) + "/" +
                std::to_string(size) + "\r\n";
    }
    response.head = StatusLine(response.status) + type + "Content-Length: " + std::to_string(count) + "\r\n" +
                    extra + "Accept-Ranges: bytes\r\n" + std::string(kCommonHeaders) + "\r\n";
    // The open file moves into the answer, standing at the first byte to send. For HEAD it is
    // closed on return, while the headers still state the length.
    if (!head) {
        response.file = std::move(file);
        response.fileBytes = count;
    }
    return response;
}

} // namespace kv
