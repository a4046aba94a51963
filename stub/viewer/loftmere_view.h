#pragma once
// The browser view: shows the extracted course pages, keeps the browser's
// context menu for the mouse and its Ctrl shortcuts away from the reader,
// and owns the hand-off (and so the redirect page, deleted when the view goes).

#include "stub/viewer/loftmere_page.h"

#include <QWebEngineView>

#include <functional>
#include <memory>
#include <string>

class QWebEngineProfile;

namespace kv {

class CCourseScheme;

class CLoftmerePage;
class ExtractFolder;
class ILinkHandOff;

class CLoftmereView final : public QWebEngineView {
    Q_OBJECT
public:
    // folder gives the run's extraction folder once it exists; the pages are
    // served from it alone. dataFolder keeps the package's cookies and local
    // storage between runs; "" keeps nothing. No HTTP cache goes to disk
    // either way.
    CLoftmereView(std::unique_ptr<ILinkHandOff> handOff, std::function<const ExtractFolder*()> folder,
                  const std::string& dataFolder, QWidget* parent);
    ~CLoftmereView() override;

    // A plain navigation to the stored file called name, shown through the
    // course scheme; ignored while there is no folder.
    void Navigate(const std::string& name);

    // What the page shows in place of a part the schedule withholds.
    void SetLockedPartRule(std::function<std::optional<LockedPartAnswer>(const QUrl&)> rule);
    // What the course scheme answers for a part still to come, to any request.
    void SetLockedPartSource(std::function<std::optional<std::string>(const QUrl&)> source);
    // One zoom step in (positive) or out (negative); 0 back to 100 %.
    void Zoom(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // WebEngine puts its input widget in as a child (again after a renderer
    // restart); the filter goes onto each one.
    void childEvent(QChildEvent* event) override;

private:
    std::unique_ptr<ILinkHandOff> m_handOff;
    std::function<const ExtractFolder*()> m_folder;
    CCourseScheme* m_scheme = nullptr; // the profile's, set while it is made
    QWebEngineProfile* m_profile;
    CLoftmerePage* m_page;
};

} // namespace kv
