#include "stub/viewer/loftmere_view.h"

#include "stub/desktop/browser_hand_off.h"
#include "stub/viewer/course_scheme.h"
#include "stub/viewer/input_filter.h"
#include "stub/viewer/loftmere_page.h"
#include "stub/viewer/sans_serif_font.h"
#include "stub/viewer/zoom_levels.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWheelEvent>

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

QWebEngineProfile* MakeProfile(const std::string& dataFolder, CCourseScheme::FolderSource folder, QObject* parent,
                               CCourseScheme*& scheme)
{
    QWebEngineProfile* profile = nullptr;
    if (dataFolder.empty()) {
        profile = new QWebEngineProfile(parent); // off the record
    } else {
        profile = new QWebEngineProfile(QStringLiteral("Loftmere"), parent);
        const QString folder = QFile::decodeName(QByteArray::fromStdString(dataFolder));
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder);
        // A quiz keeps its progress; no course page reaches a disk cache.
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    scheme = new CCourseScheme(std::move(folder), profile);
    profile->installUrlSchemeHandler(kCourseSchemeName, scheme);
    QWebEngineSettings* settings = profile->settings();
    // Adverts, styles, scripts and videos from the web; where a link leads
    // is still the link rule's business.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // The course comes through its own scheme; no page reads the reader's files.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // The striped page background stays on the screen, off the paper.
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, false);
    if (const std::optional<std::string> family = FindSansSerifFamily()) {
        const QString name = QString::fromStdString(*family);
        settings->setFontFamily(QWebEngineSettings::StandardFont, name);
        settings->setFontFamily(QWebEngineSettings::SansSerifFont, name);
    }
    return profile;
}

} // namespace

CLoftmereView::CLoftmereView(std::unique_ptr<ILinkHandOff> handOff, std::function<const ExtractFolder*()> folder,
                             const std::string& dataFolder, QWidget* parent)
    : QWebEngineView(parent), m_handOff(std::move(handOff)), m_folder(folder),
      m_profile(MakeProfile(dataFolder, std::move(folder), this, m_scheme)), m_page(new CLoftmerePage(m_profile, *m_handOff, this))
{
    setPage(m_page);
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
    delete m_page;
}

void CLoftmereView::Navigate(const std::string& name)
{
    // Only the run's own files are shown, and only through the course scheme.
    if (m_folder && m_folder() != nullptr)
        setUrl(CourseUrlOfName(name));
}

void CLoftmereView::SetLockedPartRule(std::function<std::optional<LockedPartAnswer>(const QUrl&)> rule)
{
    m_page->SetLockedPartRule(std::move(rule));
}

void CLoftmereView::SetLockedPartSource(std::function<std::optional<std::string>(const QUrl&)> source)
{
    m_scheme->SetLockedParts(std::move(source));
}

void CLoftmereView::Zoom(int steps)
{
    setZoomFactor(steps == 0 ? 1.0 : NextZoomFactor(zoomFactor(), steps));
}

bool CLoftmereView::eventFilter(QObject* watched, QEvent* event)
{
    // The window's shortcuts (Back, Print, Find, zoom ...) act before any key
    // press reaches this filter: the engine claims none of their keys, not
    // even in a text field.
    if (event->type() == QEvent::Wheel) {
        const auto& wheel = static_cast<const QWheelEvent&>(*event);
        if (wheel.modifiers() & Qt::ControlModifier) {
            if (const int delta = wheel.angleDelta().y(); delta != 0)
                Zoom(delta > 0 ? 1 : -1);
            return true;
        }
    }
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
