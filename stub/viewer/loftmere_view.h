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
    CLoftmereView(std::unique_ptr<ILinkHandOff> handOff, QWidget* parent);
    ~CLoftmereView() override;

    // A plain navigation to a full local file path.
    void Navigate(const std::string& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // WebEngine puts its input widget in as a child (again after a renderer
    // restart); the filter goes onto each one.
    void childEvent(QChildEvent* event) override;

private:
    std::unique_ptr<ILinkHandOff> m_pHandOff;
    // Off the record: no course page reaches a disk cache.
    QWebEngineProfile* m_pProfile;
    CLoftmerePage* m_pPage;
};

} // namespace kv
