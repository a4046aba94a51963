#pragma once
// The small find bar under the page (Ctrl+F): Enter finds the next match,
// Shift+Enter the previous one, Escape closes the bar.

#include <QWidget>

class QLabel;
class QLineEdit;
class QWebEngineView;

namespace kv {

class CFindBar final : public QWidget {
    Q_OBJECT
public:
    CFindBar(QWebEngineView& view, QWidget* parent);

    // Shows the bar with its text selected, ready to type over.
    void Open();
    // Hides the bar, clears the page's highlighting, gives the page the keys again.
    void Close();

    QLineEdit* Field() const { return m_field; }
    // "2 of 5", "Not found", or "" before the first search.
    QString ResultText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Find(bool backward);

    QWebEngineView& m_view;
    QLineEdit* m_field;
    QLabel* m_result;
};

} // namespace kv
