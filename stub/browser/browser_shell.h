#pragma once
// Browser mode as a front end: CLoftmereApp runs unchanged; its messages
// and questions become pages served to the reader's own browser (or the
// system's boxes, where it has them), and the course is served until the
// reader closes it.

#include "stub/browser/course_server.h"
#include "stub/runtime/stub_platform.h"
#include "stub/desktop/browser_hand_off.h"

#include "common/messenger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv {

class ExtractFolder;

enum class ServeEnd {
    Done,   // the condition holds
    Idle,   // no page of the course asked anything for the idle limit
    Signal, // SIGTERM, SIGINT or SIGHUP; on Windows console close, Ctrl+C, logoff, shutdown
    NoBrowser, // every way of starting the reader's browser failed
};

// Everything the browser mode asks of the operating system, in one place.
class IBrowserPlatform {
public:
    virtual ~IBrowserPlatform() = default;
    // Starts the reader's browser on address, through a page private to the
    // user, so the address (and its token) is on no command line. False when
    // that cannot even be tried; when every way fails later, Serve ends with
    // NoBrowser.
    virtual bool OpenBrowser(const std::string& address) = 0;
    // The browser has not come to the course: tries the next way of
    // starting one (true while one is tried or still being tried); false
    // when no way is left.
    virtual bool OpenBrowserAgain(const std::string& address) = 0;
    // The page that opens the browser on the course while it exists: the
    // reader may open it by hand.
    virtual std::optional<std::string> OpeningPage() const = 0;
    // A notification on the desktop, where it has them. Never the address:
    // other users read command lines.
    virtual void NotifyDesktop(const std::string& title, const std::string& text) = 0;
    // Answers requests with server until done() holds (then sends what is
    // still owed), the server is idle, or a termination signal arrives.
    virtual ServeEnd Serve(CourseServer& server, const std::function<bool()>& done) = 0;
    // The extraction folder as start-up holds it (by its descriptor); files
    // are opened through it only. Null when it cannot be.
    virtual std::unique_ptr<IPackageFolder> OpenPackageFolder(const ExtractFolder& folder) = 0;
    // The per-user store of organisation/application (the INI file of the
    // window mode on Linux, the registry on Windows); null when there is none.
    virtual std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                            const std::string& application) = 0;
    // The system's own message boxes captioned caption, where a program
    // without a window of its own has them (Windows); null where questions
    // and early errors go to the page and stderr instead.
    virtual std::unique_ptr<IMessenger> MessageBoxes(const std::string& caption) = 0;
    virtual IDesktopServices& Desktop() = 0;
    // One message on stderr.
    virtual void PrintError(const std::string& text) = 0;
    // Whether stderr is a terminal someone reads.
    virtual bool StderrIsTerminal() = 0;
    // A monotonic clock in milliseconds.
    virtual std::int64_t NowMs() = 0;
};

// One plain sentence, in the launcher's words for what a course needs.
inline constexpr std::string_view kNoBrowser =
    "This course needs a web browser to show its pages, and none could be started.";
// How long a browser that was started gets to come to the course before
// the next way is tried: a first start of a browser takes a few seconds.
inline constexpr std::int64_t kBrowserArrivalMs = 8'000;
// After the address was given, how long the run waits for a reader who
// types it: a run nobody comes to ends then, whatever the idle rule says.
inline constexpr std::int64_t kAddressWaitMs = 60'000;
// Every way was tried and no browser came: on stderr, with the address.
inline constexpr std::string_view kBrowserDidNotCome =
    "No web browser came to the course (a browser confined as snap and flatpak browsers are may not read the "
    "page that opens it). To read the course, open this address in your web browser: %s";
// The same on the desktop, where the address may not go: the page's path.
inline constexpr std::string_view kOpenThePage =
    "No web browser came to the course. To read it, open this file in your web browser: %s";
inline constexpr std::string_view kOpenTheAddressShown =
    "No web browser came to the course. To read it, open the address it printed in your web browser.";
// How long an error page waits in silence for its OK.
inline constexpr std::int64_t kErrorSilenceMs = 120'000;
// Said once on a terminal when every page of the course said it was
// closed, so that a reader who quit a browser there knows why the command
// has not ended; the run then waits the minute it promises.
inline constexpr std::string_view kStaysOpen =
    "The course stays open for a minute in case you come back; press Ctrl+C to close it now.";
inline constexpr std::int64_t kStaysOpenMs = 60'000;
// The extraction folder is not the private folder start-up made.
inline constexpr std::string_view kCourseNotOpened = "The extracted course cannot be opened.";


class BrowserShell final : public IStubShell, public IMessenger {
public:
    // host: where the platform listens (stable_address.h).
    BrowserShell(IBrowserPlatform& platform, std::string token, std::uint16_t port,
                 std::uint32_t host = kLoopbackHost);

    // IStubShell
    IMessenger& Messenger() override { return *this; }
    void SetApplicationName(const std::string& name) override { m_title = name; }
    std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                    const std::string& application) override;
    bool StartWorker(std::function<void()> body) override;
    std::unique_ptr<IBackgroundTask> StartTask(std::function<void()> body) override;
    // Serves the course until the reader closes it, leaves it, or a signal
    // comes; the exit code: 1 when no browser ever came to it.
    int ShowCourse(const CourseToShow& course) override;

    // IMessenger: stderr, and a page once the browser is open.
    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override { ShowError(text); }
    bool AskYesNo(const std::string& text, bool defaultYes) override;


private:
    // sayWhenFailed: kNoBrowser on stderr (and in a box) when it cannot be.
    bool EnsureBrowser(bool sayWhenFailed = true);
    // Between rounds of serving: a browser that does not come gets the next
    // way, and in the end the reader gets the address.
    void WatchBrowser();
    // The address was given and nobody came with it in time.
    bool NobodyCame() const;
    // Serve, with what its end means for the rest of the run noted.
    ServeEnd Serve(const std::function<bool()>& done);
    void BrowserFailed(bool say);
    std::string OpenLink(const std::string& target);

    IBrowserPlatform& m_platform;
    CourseServer m_server;
    BrowserHandOff m_handOff;
    std::string m_title = "Ebook";
    bool m_browserOpen = false;
    bool m_browserFailed = false;
    std::int64_t m_browserAskedMs = 0;
    bool m_browserGaveUp = false;
    // The course is served, and whether the reader was told it waits.
    bool m_serving = false;
    bool m_stayingSaid = false;
    std::int64_t m_gaveUpMs = 0;
    bool m_terminated = false;
    // While an error waits for the reader: it was said on stderr already.
    bool m_quietNoBrowser = false;
    // While a marked link is handed out, its messages go back to the page
    // that asked instead of replacing it.
    bool m_collecting = false;
    std::vector<std::string> m_collected;
};

} // namespace kv
