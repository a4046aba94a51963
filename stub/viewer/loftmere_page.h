#pragma once
// The course page: every navigation, in every frame and of every kind,
// passes the link rule before the browser acts on it.

#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <optional>

namespace kv {

class ILinkHandOff;

// Where the page's click script sends a clicked marked link. The engine
// cannot even parse some marked addresses ("http://linkzxfrwpkf.10.0.0.1/",
// a site name holding a space): such a click never becomes a navigation the
// rule could cancel, so the script takes the address from the link itself.
// It runs in its own script world; the page's scripts cannot reach it.
class CMarkedLinkChannel final : public QObject {
    Q_OBJECT
public:
    CMarkedLinkChannel(ILinkHandOff& handOff, QObject* parent) : QObject(parent), m_handOff(handOff) {}

public slots:
    // Hands a marked address out; anything else is ignored.
    void open(const QString& address);

private:
    ILinkHandOff& m_handOff;
};

// The page shown instead of a course part the schedule withholds, and the
// address its relative links start from (the course folder).
struct LockedPartAnswer {
    QString html;
    QUrl base;
};
using LockedPartRule = std::function<std::optional<LockedPartAnswer>(const QUrl& url)>;

class CLoftmerePage final : public QWebEnginePage {
    Q_OBJECT
public:
    CLoftmerePage(QWebEngineProfile* profile, ILinkHandOff& handOff, QObject* parent);
    // Asked for every navigation that the link rule keeps in the window.
    void SetLockedPartRule(LockedPartRule rule) { m_lockedPart = std::move(rule); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A link that asks for a new window opens in the course window (or, when
    // marked, in the reader's browser): there is only ever one view.
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    ILinkHandOff& m_handOff;
    LockedPartRule m_lockedPart;
};

// True when the rule cancels url; the unmarked address then goes to handOff
// from the event loop, unless context is gone by then.
bool HandOffMarkedLink(const QUrl& url, ILinkHandOff& handOff, QObject* context);
// The same for an address as the page wrote it.
bool HandOffMarkedAddress(const std::string& address, ILinkHandOff& handOff, QObject* context);

} // namespace kv
