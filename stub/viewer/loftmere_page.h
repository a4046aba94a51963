#pragma once
// The course page: every navigation, in every frame and of every kind,
// passes the link rule before the browser acts on it.

#include <QWebEnginePage>

namespace kv {

class ILinkHandOff;

class CLoftmerePage final : public QWebEnginePage {
    Q_OBJECT
public:
    CLoftmerePage(QWebEngineProfile* profile, ILinkHandOff& handOff, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A link that asks for a new window opens in the course window (or, when
    // marked, in the reader's browser): there is only ever one view.
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    ILinkHandOff& m_handOff;
};

// True when the rule cancels url; the unmarked address then goes to handOff
// from the event loop, unless context is gone by then.
bool HandOffMarkedLink(const QUrl& url, ILinkHandOff& handOff, QObject* context);

} // namespace kv
