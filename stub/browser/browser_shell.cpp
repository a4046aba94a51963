#include "stub/browser/browser_shell.h"

#include "stub/runtime/cleanup_worker.h"
#include "stub/runtime/extract_folder.h"

#include "common/file_io.h"
#include "common/text_ops.h"

#include <algorithm>


namespace kv {

BrowserShell::BrowserShell(IBrowserPlatform& platform, std::string token, std::uint16_t port, std::uint32_t host)
    : m_platform(platform),
      m_server(std::move(token), port, [this](const std::string& target) { return OpenLink(target); }, host),
      m_handOff(platform.Desktop(), *this)
{
    m_server.StartIdleClock(m_platform.NowMs());
}

std::unique_ptr<IProfileStore> BrowserShell::OpenProfileStore(const std::string& organisation,
                                                              const std::string& application)
{
    return m_platform.OpenProfileStore(organisation, application);
}

bool BrowserShell::StartWorker(std::function<void()> body)
{
    return StartDetachedWorker(std::move(body));
}

std::unique_ptr<IBackgroundTask> BrowserShell::StartTask(std::function<void()> body)
{
    return StartJoinableTask(std::move(body));
}

bool BrowserShell::EnsureBrowser(bool sayWhenFailed)
{
    if (m_browserOpen)
        return true;
    if (m_browserFailed)
        return false;
    m_server.StartIdleClock(m_platform.NowMs());
    if (!m_platform.OpenBrowser(CourseAddress(m_server.Port(), m_server.Token(), m_server.Host()))) {
        BrowserFailed(sayWhenFailed);
        return false;
    }
    m_browserOpen = true;
    m_browserAskedMs = m_platform.NowMs();
    return true;
}

void BrowserShell::WatchBrowser()
{
    const std::int64_t now = m_platform.NowMs();
    if (m_serving && !m_stayingSaid && m_server.AllPagesClosed() && m_platform.StderrIsTerminal()) {
        m_stayingSaid = true;
        CourseServer::IdleLimits limits = m_server.Limits();
        limits.closedMs = kStaysOpenMs;
        m_server.SetIdleLimits(limits);
        m_platform.PrintError(std::string(kStaysOpen));
    }
    if (!m_browserOpen || m_browserGaveUp || m_server.TokenSeen())
        return;
    if (now - m_browserAskedMs < kBrowserArrivalMs)
        return;
    const std::string address = CourseAddress(m_server.Port(), m_server.Token(), m_server.Host());
    m_browserAskedMs = now;
    if (m_platform.OpenBrowserAgain(address))
        return;
    m_browserGaveUp = true;
    m_gaveUpMs = now;
    // stderr is the reader's own; the notification's words are not.
    m_platform.PrintError(FormatMessageText(kBrowserDidNotCome, address));
    const std::optional<std::string> page = m_platform.OpeningPage();
    m_platform.NotifyDesktop(m_title,
                             page ? FormatMessageText(kOpenThePage, *page) : std::string(kOpenTheAddressShown));
    // The reader who types the address gets the whole idle time for it.
    m_server.StartIdleClock(now);
}

bool BrowserShell::NobodyCame() const
{
    return m_browserGaveUp && !m_server.TokenSeen() && m_platform.NowMs() - m_gaveUpMs >= kAddressWaitMs;
}

void BrowserShell::BrowserFailed(bool say)
{
    if (m_browserFailed)
        return;
    m_browserFailed = true;
    m_browserOpen = false;
    // An error already said on stderr needs no second sentence.
    if (!say)
        return;
    m_platform.PrintError(std::string(kNoBrowser));
    if (std::unique_ptr<IMessenger> boxes = m_platform.MessageBoxes(m_title); boxes && !m_terminated)
        boxes->ShowError(std::string(kNoBrowser));
}

ServeEnd BrowserShell::Serve(const std::function<bool()>& done)
{
    const ServeEnd end = m_platform.Serve(m_server, [this, &done] {
        WatchBrowser();
        return done() || NobodyCame();
    });
    if (end == ServeEnd::Signal)
        m_terminated = true;
    else if (end == ServeEnd::NoBrowser)
        BrowserFailed(!m_quietNoBrowser);
    return end;
}

void BrowserShell::ShowError(const std::string& text)
{
    m_platform.PrintError(m_title + ": " + text);
    if (m_collecting) {
        m_collected.push_back(text);
        return;
    }
    if (m_terminated)
        return;
    if (!m_browserOpen) {
        // The system's box where there is one (Windows); else the reader's
        // browser opens on the message, and where none can, the line on
        // stderr above is all there is.
        if (std::unique_ptr<IMessenger> boxes = m_platform.MessageBoxes(m_title)) {
            boxes->ShowError(text);
            return;
        }
        if (!EnsureBrowser(false))
            return;
    }
    // Like a message box: the run goes on once the reader has read it, or
    // once it is clear that no browser will come to read it.
    m_server.ShowError(m_title, text);
    // A page with only OK on it: a reader without JavaScript who left it is
    // not waited for as long as one who reads a course.
    const CourseServer::IdleLimits limits = m_server.Limits();
    m_server.SetIdleLimits({limits.firstVisitMs, limits.closedMs, std::min(limits.silenceMs, kErrorSilenceMs)});
    m_quietNoBrowser = true;
    Serve([this] { return m_server.ErrorAcknowledged() || (m_browserGaveUp && !m_server.TokenSeen()); });
    m_quietNoBrowser = false;
    m_server.SetIdleLimits(limits);
}

bool BrowserShell::AskYesNo(const std::string& text, bool defaultYes)
{
    if (m_terminated)
        return false;
    if (std::unique_ptr<IMessenger> boxes = m_platform.MessageBoxes(m_title))
        return boxes->AskYesNo(text, defaultYes);
    if (!EnsureBrowser())
        return false;
    m_server.AskQuestion(m_title, text, defaultYes);
    // A reader who leaves the page, or a signal, answers No.
    Serve([this] { return m_server.Answer().has_value(); });
    // Without an answer the result is No, even when defaultYes is true.
    return m_server.Answer().value_or(false);
}

int BrowserShell::ShowCourse(const CourseToShow& course)
{
    const std::unique_ptr<IPackageFolder> folder = m_platform.OpenPackageFolder(course.folder);
    if (!folder) {
        ShowError(std::string(kCourseNotOpened));
        return 1;
    }
    // What this run extracted or holds back until its day, and nothing else
    // the folder may hold.
    m_server.ShowCourse(course.caption, *folder, course.names, course.frontPage, course.contentsPage,
                        course.helpPage);
    // Every course file passes the schedule at each request.
    m_server.SetLockedPages(course.pageInPlace);
    EnsureBrowser();

    int exitCode = 0;
    if (m_browserFailed)
        exitCode = 1;
    else if (!m_terminated) {
        m_serving = true;
        exitCode = Serve([this] { return m_server.CloseRequested(); }) == ServeEnd::NoBrowser ? 1 : 0;
        m_serving = false;
    }
    // A course no browser ever came to was not read: not a success.
    if (!m_terminated && !m_server.TokenSeen())
        exitCode = 1;
    // Nothing is served from here on. The folder is let go before exit
    // removes it: Windows removes no folder that is held open.
    m_server.EndCourse();
    return exitCode;
}

// Returns what the hand-off reported, for the page to show: messages "A" and "B" come back with an
// empty line between them, and "" means there was nothing to report.
std::string BrowserShell::OpenLink(const std::string& target)
{
    m_collecting = true;
    m_collected.clear();
    m_handOff.OpenInUserBrowser(target);
    m_collecting = false;
    std::string text;
    for (const std::string& message : m_collected)
        text += (text.empty() ? "" : "\n\n") + message;
    return text;
}

} // namespace kv
