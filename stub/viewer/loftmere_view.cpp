#include "stub/viewer/loftmere_view.h"

#include "stub/viewer/browser_hand_off.h"
#include "stub/viewer/input_filter.h"
#include "stub/viewer/loftmere_page.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineProfile>

namespace kv {

namespace {

std::optional<InputEvent> InputEventOf(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        if (static_cast<const QMouseEvent&>(event).button() != Qt::RightButton)
            return InputEvent{InputKind::Other};
        const InputKind kind = event.type() == QEvent::MouseButtonPress     ? InputKind::RightButtonPress
                               : event.type() == QEvent::MouseButtonRelease ? InputKind::RightButtonRelease
                                                                            : InputKind::RightButtonDoubleClick;
        return InputEvent{kind};
    }
    case QEvent::ContextMenu:
        // The menu a right click would raise counts as part of that click.
        if (static_cast<const QContextMenuEvent&>(event).reason() == QContextMenuEvent::Mouse)
            return InputEvent{InputKind::RightButtonPress};
        return InputEvent{InputKind::Other};
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        const bool control = key.key() == Qt::Key_Control;
        // Alt and F10 are system keys: they pass, as they pass the Ctrl rule.
        const bool system = !control && (key.key() == Qt::Key_Alt || key.key() == Qt::Key_F10 ||
                                         (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier)) ==
                                             Qt::AltModifier);
        if (event.type() == QEvent::KeyPress && system)
            return InputEvent{InputKind::Other};
        return InputEvent{event.type() == QEvent::KeyPress ? InputKind::KeyDown : InputKind::KeyUp,
                          control ? InputKey::Control : InputKey::Other};
    }
    default:
        return std::nullopt;
    }
}

} // namespace

CLoftmereView::CLoftmereView(std::unique_ptr<ILinkHandOff> handOff, QWidget* parent)
    : QWebEngineView(parent), m_pHandOff(std::move(handOff)), m_pProfile(new QWebEngineProfile(this)),
      m_pPage(new CLoftmerePage(m_pProfile, *m_pHandOff, this))
{
    setPage(m_pPage);
    // The browser keeps its menu for the keyboard's menu key; the filter
    // below keeps every right-button event, and so the mouse's menu, away.
    installEventFilter(this);
    for (QObject* child : children())
        if (child->isWidgetType())
            child->installEventFilter(this);
}

CLoftmereView::~CLoftmereView()
{
    // The page goes before its profile and before the hand-off it calls.
    delete m_pPage;
}

void CLoftmereView::Navigate(const std::string& path)
{
    setUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool CLoftmereView::eventFilter(QObject* watched, QEvent* event)
{
    if (const std::optional<InputEvent> input = InputEventOf(*event); input && DropInputEvent(*input, g_bCtrlDown))
        return true;
    return QWebEngineView::eventFilter(watched, event);
}

void CLoftmereView::childEvent(QChildEvent* event)
{
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWebEngineView::childEvent(event);
}

} // namespace kv
