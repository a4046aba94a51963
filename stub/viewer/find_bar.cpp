/*
 * Searches the page of a web view and shows the match position beside the text field. Find only
 * starts a search; the engine answers later through findTextFinished, and the handler connected in
 * the constructor fills the label. Keys arrive through an event filter on the field, which also
 * updates the Ctrl flag shared with the page's input filter.
 */
#include "stub/viewer/find_bar.h"

#include "stub/viewer/input_filter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

namespace kv {

CFindBar::CFindBar(QWebEngineView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_field(new QLineEdit(this)), m_result(new QLabel(this))
{
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(new QLabel(QStringLiteral("Find:"), this));
    m_field->setObjectName(QStringLiteral("FindText"));
    m_field->setClearButtonEnabled(true);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_result);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("Close"));
    close->setAutoRaise(true);
    layout->addWidget(close);
    connect(close, &QToolButton::clicked, this, &CFindBar::Close);
    // The filter sees the field's keys before the field does, so Enter and Escape can be taken
    // over.
    m_field->installEventFilter(this);
    connect(m_view.page(), &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult& result) {
        // A search for nothing has no matches either; without this test it would read "Not found".
        if (m_field->text().isEmpty())
            m_result->clear();
        else if (result.numberOfMatches() == 0)
            m_result->setText(QStringLiteral("Not found"));
        else
            m_result->setText(QStringLiteral("%1 of %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
    });
    // A child widget would otherwise appear together with its parent.
    hide();
}

void CFindBar::Open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void CFindBar::Close()
{
    hide();
    m_result->clear();
    // Searching for an empty string makes the engine drop its highlighting; hiding the bar alone
    // would leave the matches marked.
    m_view.page()->findText(QString());
    m_view.setFocus(Qt::OtherFocusReason);
}

QString CFindBar::ResultText() const
{
    return m_result->text();
}

void CFindBar::Find(bool backward)
{
    // The engine goes on from its current match, so repeated calls with the same text step through
    // the page.
    m_view.page()->findText(m_field->text(), backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // The Ctrl of Ctrl+F is let go here: the page's filter must hear of
        // it, or every key would stay dropped once the page has the focus again.
        if (key.key() == Qt::Key_Control)
            g_bCtrlDown = event->type() == QEvent::KeyPress;
        // Only presses act. Their releases, like the Ctrl events above, go on to the field, so its
        // own shortcuts keep working.
        if (event->type() == QEvent::KeyPress) {
            if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
                Find(key.modifiers() & Qt::ShiftModifier);
                return true;
            }
            if (key.key() == Qt::Key_Escape) {
                Close();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
