#pragma once
// The browser view: shows the extracted course pages, keeps the browser's
// context menu for the mouse and its Ctrl shortcuts away from the reader,
// and owns the hand-off (and so the redirect page, deleted when the view goes).

#include <QWebEngineView>

#include <memory>
#include <string>

class QWebEngineProfile;

namespace kv {

class CLoftmerePage;
class ILinkHandOff;

class CLoftmereView final : public QWebEngineView {
    Q_OBJECT
public:
    // dataFolder keeps the package's cookies and local storage between runs;
    // "" keeps nothing. No HTTP cache goes to disk either way.
    CLoftmereView(std::unique_ptr<ILinkHandOff> handOff, const std::string& dataFolder, QWidget* parent);
    ~CLoftmereView() override;

    // A plain navigation to a full local file path, taken as bytes: a folder
    // name that is not UTF-8 still names the file.
    void Navigate(const std::string& path);

    // One zoom step in (positive) or out (negative); 0 back to 100 %.
    void Zoom(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // WebEngine puts its input widget in as a child (again after a renderer
    // restart); the filter goes onto each one.
    void childEvent(QChildEvent* event) override;

private:
    std::unique_ptr<ILinkHandOff> m_handOff;
    QWebEngineProfile* m_profile;
    CLoftmerePage* m_page;
};

// The file URL of a local path, built from its bytes.
QUrl FileUrlOfPath(const std::string& path);

} // namespace kv
