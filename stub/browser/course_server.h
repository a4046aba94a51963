#pragma once
// The browser mode's request logic: which request gets which answer. No
// socket and no file name from a request ever reaches the platform: files
// are opened by their package name through IPackageFolder, and only names
// of this package's extracted files get that far.

#include "stub/browser/http_request.h"
#include "stub/browser/stable_address.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// A file opened for reading; closed when the object goes.
class IOpenedFile {
public:
    virtual ~IOpenedFile() = default;
    virtual std::uint64_t Size() const = 0;
    // Bytes read into buffer, 0 at the end; nullopt on an error.
    virtual std::optional<std::size_t> Read(std::span<char> buffer) = 0;
    // The next Read starts offset bytes into the file; false on an error.
    virtual bool Seek(std::uint64_t offset) = 0;
};

// The extraction folder as the platform holds it open.
class IPackageFolder {
public:
    virtual ~IPackageFolder() = default;
    // The regular file called name directly inside the folder, never through
    // a symbolic link; null when there is none.
    virtual std::unique_ptr<IOpenedFile> Open(const std::string& name) = 0;
};

// One answer: the head and the bytes that follow it. A file body is
// streamed after body by the connection: fileBytes of it from where it
// stands.
struct Response {
    int status = 200;
    std::string head; // status line and headers, ending in an empty line
    std::string body;
    std::unique_ptr<IOpenedFile> file;
    std::uint64_t fileBytes = 0;
    // The request carried the token: it came from the reader's browser.
    bool tokened = false;
};

// The prefix of every address the mode serves: http://HOST:PORT/TOKEN/
// (HOST 127.0.0.1 unless the run has an address of its own).
std::string CourseAddress(std::uint16_t port, std::string_view token, std::uint32_t host = kLoopbackHost);

// Percent-decoding of a path segment: "%" must be followed by two hex
// digits; nullopt otherwise.
std::optional<std::string> PercentDecode(std::string_view text);
// The inverse for a name put into a link: every byte outside the unreserved
// set becomes "%XX".
std::string PercentEncode(std::string_view text);

class CourseServer {
public:
    // Opens a marked address; returns the text of any message the hand-off
    // showed (empty when it went well).
    using LinkOpener = std::function<std::string(const std::string& target)>;
    // The page served in place of the stored file name, made at the moment
    // of asking (a course part the schedule does not release today, the
    // contents page with today's list), or nullopt to serve the file.
    using LockedPages = std::function<std::optional<std::string>(const std::string& name)>;

    // When a run is left: the browser never came with the address; every
    // page that said it was open said it was closed, and nothing else came
    // (a page in a hidden or frozen tab says nothing of the sort); or
    // nothing of the course was asked for at all, as with a reader without
    // JavaScript between two pages.
    struct IdleLimits {
        std::int64_t firstVisitMs = 70'000;
        std::int64_t closedMs = 10'000;
        std::int64_t silenceMs = 30 * 60'000;
    };
    // A tab that goes to another address this close before its page says it
    // is closed moved on (to a picture of the course, say: the old page
    // hides once the new one comes) and was not closed.
    static constexpr std::int64_t kNavigationMs = 3'000;
    // Open pages are counted up to this many; beyond it, only silence ends.
    static constexpr std::size_t kMaxOpenPages = 256;

    CourseServer(std::string token, std::uint16_t port, LinkOpener openLink, std::uint32_t host = kLoopbackHost);

    // What the root address shows, one of these at a time.
    void AskQuestion(std::string title, std::string text, bool defaultYes);
    // The reader's answer once given: true for Yes.
    std::optional<bool> Answer() const { return m_answer; }
    void ShowCourse(std::string title, IPackageFolder& folder, std::set<std::string> names,
                    std::string frontPage, std::string contentsPage, std::string helpPage);
    // Asked at every request for a course file, whatever led to it (a link,
    // a typed address, history, a bookmark).
    void SetLockedPages(LockedPages lockedPages) { m_lockedPages = std::move(lockedPages); }
    // The course's files are served no more and its folder is no longer
    // used; the root says the course is closed.
    void EndCourse();
    // A message with OK, captioned title (the page's title too).
    void ShowError(std::string title, std::string text);
    bool ErrorAcknowledged() const { return m_errorAcknowledged; }
    // "Close course" was pressed.
    bool CloseRequested() const { return m_closeRequested; }

    // The answer to one parsed request; nowMs is a monotonic clock, read for
    // the idle limit.
    Response Handle(const http::Request& request, std::int64_t nowMs);
    // The plain answer to a request the parser refused.
    static Response Refusal(int status);

    // True when the run is left (IdleLimits).
    bool IsIdle(std::int64_t nowMs) const;
    void StartIdleClock(std::int64_t nowMs) { m_lastActivityMs = nowMs; }
    void SetIdleLimits(const IdleLimits& limits) { m_limits = limits; }
    // Every limit ms, for a run that is to end soon.
    void SetIdleLimit(std::int64_t ms) { m_limits = {ms, ms, ms}; }
    // Pages open in the browser as they last said.
    std::size_t OpenPages() const { return m_openPages.size(); }
    const IdleLimits& Limits() const { return m_limits; }
    // Every page the browser had open said it was closed, and none came since.
    bool AllPagesClosed() const { return m_allClosedMs.has_value(); }

    // A request with the token came: the browser has the address.
    bool TokenSeen() const { return m_tokenSeen; }

    const std::string& Token() const { return m_token; }
    std::uint16_t Port() const { return m_port; }
    std::uint32_t Host() const { return m_host; }

private:
    enum class Phase { Waiting, Question, Course, Error, Closed };

    bool IsOwnHost(const std::string& value) const;
    bool IsOwnOrigin(const std::string& value) const;
    Response HandleTokened(std::string_view rest, const http::Request& request, std::int64_t nowMs);
    Response HandleRoot(bool head);
    Response HandleCommand(std::string_view command, const http::Request& request, std::int64_t nowMs);
    // A page said it is shown ("-/here") or closed ("-/gone"); body is its
    // own name for itself.
    void NotePage(bool open, const std::string& body, std::int64_t nowMs);
    Response HandleFile(std::string_view segment, const http::Request& request, bool head);

    std::string m_token;
    std::uint16_t m_port;
    std::uint32_t m_host;
    LinkOpener m_openLink;
    Phase m_phase = Phase::Waiting;

    std::string m_title;
    std::string m_questionText;
    bool m_defaultYes = false;
    std::optional<bool> m_answer;
    std::string m_errorText;
    bool m_errorAcknowledged = false;
    bool m_closeRequested = false;

    IPackageFolder* m_folder = nullptr;
    std::set<std::string> m_names;
    std::string m_frontPage;
    std::string m_contentsPage;
    std::string m_helpPage;
    LockedPages m_lockedPages;

    bool m_tokenSeen = false;
    IdleLimits m_limits;
    // Any request with the token; the last that opened an address in a tab.
    std::int64_t m_lastActivityMs = 0;
    std::int64_t m_lastNavigationMs = INT64_MIN / 2;
    std::set<std::string> m_openPages;
    bool m_tooManyPages = false;
    // When the last open page said it was closed, after no other request.
    std::optional<std::int64_t> m_allClosedMs;
};

} // namespace kv
