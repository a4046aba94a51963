#include "stub/viewer/loftmere_page.h"

#include "stub/desktop/browser_hand_off.h"
#include "stub/desktop/navigation_rule.h"

#include <QFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace kv {

namespace {

// The reader's own files are no place a course page may lead to, whatever
// the engine itself would allow.
bool IsFileAddress(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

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
        if (!m_done) {
            m_done = true;
            if (!HandOffMarkedLink(url, m_handOff, &m_course) && !IsFileAddress(url))
                m_course.setUrl(url);
            QTimer::singleShot(0, this, &QObject::deleteLater);
        }
        return false;
    }

private:
    QWebEnginePage& m_course;
    ILinkHandOff& m_handOff;
    bool m_done = false;
};

// Runs in every frame, in its own world, after qwebchannel.js. A click on a
// link whose written address carries the marker is handed out from here, as
// written, before the engine parses (and perhaps mangles) the address; a
// click the page itself has cancelled is left alone. Script navigations
// still meet the rule in acceptNavigationRequest.
constexpr char kClickScript[] = R"JS(
(() => {
  const markers = [@MARKERS@];
  const isMarked = address => markers.some(marker => address.startsWith(marker));
  const inTop = window.top === window;
  let links = null;
  const waiting = [];
  // The channel reaches the top frame only; a frame passes its clicks up.
  if (typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, channel => {
      links = channel.objects.loftmereLinks;
      for (const address of waiting.splice(0)) links.open(address);
    });
  }
  const send = address => {
    if (links) links.open(address);
    else if (!inTop) window.top.postMessage({loftmereMarkedLink: address}, '*');
    else waiting.push(address);
  };
  if (inTop) {
    window.addEventListener('message', event => {
      const address = event.data && event.data.loftmereMarkedLink;
      if (typeof address === 'string' && isMarked(address)) send(address);
    });
  }
  const onClick = event => {
    if (event.defaultPrevented || !(event.target instanceof Element)) return;
    const link = event.target.closest('a[href], area[href]');
    if (!link) return;
    // As the engine reads an address: tabs and line breaks out, spaces trimmed.
    const written = link.getAttribute('href').replace(/[\t\n\r]/g, '').replace(/^[\0- ]+|[\0- ]+$/g, '');
    if (!isMarked(written)) return;
    event.preventDefault();
    send(written);
  };
  window.addEventListener('click', onClick);
  window.addEventListener('auxclick', onClick);
})();
)JS";

void InstallClickScript(QWebEnginePage& page, ILinkHandOff& handOff)
{
    auto* channel = new QWebChannel(&page);
    channel->registerObject(QStringLiteral("loftmereLinks"), new CMarkedLinkChannel(handOff, channel));
    page.setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly))
        return; // marked links the engine can parse still meet the rule
    QWebEngineScript script;
    script.setName(QStringLiteral("loftmere-marked-links"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    const QString markers = QStringLiteral("'%1', '%2'").arg(QString::fromUtf8(kHttpLinkMarker.data(), kHttpLinkMarker.size()),
                                                             QString::fromUtf8(kHttpsLinkMarker.data(), kHttpsLinkMarker.size()));
    script.setSourceCode(QString::fromUtf8(library.readAll()) +
                         QString::fromUtf8(kClickScript).replace(QStringLiteral("@MARKERS@"), markers));
    page.scripts().insert(script);
}

} // namespace

void CMarkedLinkChannel::open(const QString& address)
{
    HandOffMarkedAddress(address.toStdString(), m_handOff, this);
}

bool HandOffMarkedLink(const QUrl& url, ILinkHandOff& handOff, QObject* context)
{
    // The address as the browser would send it: percent-encoded ASCII.
    return HandOffMarkedAddress(url.toString(QUrl::FullyEncoded).toStdString(), handOff, context);
}

bool HandOffMarkedAddress(const std::string& address, ILinkHandOff& handOff, QObject* context)
{
    std::optional<std::string> target = GetExternalLinkTarget(address);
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
    InstallClickScript(*this, m_handOff);
}

bool CLoftmerePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    // Refused, the view stays on the page it shows whatever the hand-off does.
    if (HandOffMarkedLink(url, m_handOff, this))
        return false;
    if (IsFileAddress(url))
        return false;
    std::optional<LockedPartAnswer> locked = m_lockedPart ? m_lockedPart(url) : std::nullopt;
    if (!locked)
        return true;
    // The part is never loaded; the window shows when it comes instead, once
    // the engine has its answer to this navigation.
    if (isMainFrame)
        QTimer::singleShot(0, this, [this, answer = std::move(*locked)] { setHtml(answer.html, answer.base); });
    return false;
}

QWebEnginePage* CLoftmerePage::createWindow(WebWindowType)
{
    return new CNewWindowCatcher(profile(), *this, m_handOff);
}

} // namespace kv
