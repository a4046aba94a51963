#include "stub/viewer/loftmere_page.h"

#include "stub/viewer/browser_hand_off.h"
#include "stub/viewer/navigation_rule.h"

#include <QTimer>

namespace kv {

namespace {

// Catches the first navigation of a window a page asked for and sends it
// where the course window's own rule sends it.
class CNewWindowCatcher final : public QWebEnginePage {
public:
    CNewWindowCatcher(QWebEngineProfile* profile, QWebEnginePage& course, ILinkHandOff& handOff)
        : QWebEnginePage(profile, &course), m_course(course), m_handOff(handOff)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return false;
        if (!m_bDone) {
            m_bDone = true;
            if (!HandOffMarkedLink(url, m_handOff, &m_course))
                m_course.setUrl(url);
            QTimer::singleShot(0, this, &QObject::deleteLater);
        }
        return false;
    }

private:
    QWebEnginePage& m_course;
    ILinkHandOff& m_handOff;
    bool m_bDone = false;
};

} // namespace

bool HandOffMarkedLink(const QUrl& url, ILinkHandOff& handOff, QObject* context)
{
    // The address as the browser would send it: percent-encoded ASCII.
    std::optional<std::string> target = GetExternalLinkTarget(url.toString(QUrl::FullyEncoded).toStdString());
    if (!target)
        return false;
    // The navigation is refused first; the hand-off runs once the browser has
    // its answer, since it may show a modal message.
    QTimer::singleShot(0, context, [&handOff, address = std::move(*target)] { handOff.OpenInUserBrowser(address); });
    return true;
}

CLoftmerePage::CLoftmerePage(QWebEngineProfile* profile, ILinkHandOff& handOff, QObject* parent)
    : QWebEnginePage(profile, parent), m_handOff(handOff)
{
}

bool CLoftmerePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    // Refused, the view stays on the page it shows whatever the hand-off does.
    return !HandOffMarkedLink(url, m_handOff, this);
}

QWebEnginePage* CLoftmerePage::createWindow(WebWindowType)
{
    return new CNewWindowCatcher(profile(), *this, m_handOff);
}

} // namespace kv
