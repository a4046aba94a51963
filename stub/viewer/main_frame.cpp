#include "stub/viewer/main_frame.h"

#include "stub/desktop/browser_hand_off.h"
#include "stub/viewer/course_scheme.h"
#include "stub/viewer/find_bar.h"
#include "stub/viewer/loftmere_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWebEnginePage>

// The icon lives in a static library: its resources are linked only when
// something asks for them by name, from the global namespace.
static void InitLoftmereResources()
{
    Q_INIT_RESOURCE(loftmere);
}

namespace kv {

QIcon LoftmereIcon()
{
    static const bool initialised = (InitLoftmereResources(), true);
    (void)initialised;
    return QIcon(QStringLiteral(":/loftmere/loftmere.png"));
}

CMainFrame::CMainFrame(CoursePages pages, std::unique_ptr<ILinkHandOff> handOff, const std::string& dataFolder)
    : m_pages(std::move(pages))
{
    setWindowIcon(LoftmereIcon());
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new CLoftmereView(std::move(handOff), m_pages.folder, dataFolder, centre);
    m_view->SetLockedPartRule([this](const QUrl& url) -> std::optional<LockedPartAnswer> {
        // Every course file has its address on the course host, the folder's.
        const QUrl folder = CourseUrlOfName(std::string());
        const std::optional<std::string> page =
            GetLockedPartPage(url.toString(QUrl::FullyEncoded).toStdString(),
                              folder.toString(QUrl::FullyEncoded).toStdString(), m_pages.lockedPart);
        if (!page)
            return std::nullopt;
        return LockedPartAnswer{QString::fromUtf8(page->data(), static_cast<qsizetype>(page->size())), folder};
    });
    m_view->SetLockedPartSource([this](const QUrl& url) {
        return GetLockedPartPage(url.toString(QUrl::FullyEncoded).toStdString(),
                                 CourseUrlOfName(std::string()).toString(QUrl::FullyEncoded).toStdString(),
                                 m_pages.pageInPlace ? m_pages.pageInPlace : m_pages.lockedPart);
    });
    layout->addWidget(m_view, 1);
    setCentralWidget(centre);

    QMenuBar* bar = menuBar();
    // In the window itself, not in a desktop's global menu.
    bar->setNativeMenuBar(false);
    bar->installEventFilter(this);
    const struct {
        const char* label;
        void (CMainFrame::*command)();
        QKeySequence key;
    } commands[] = {
        {"Home", &CMainFrame::OnHome, QKeySequence(Qt::ALT | Qt::Key_Home)},
        {"Back", &CMainFrame::OnBack, QKeySequence(Qt::ALT | Qt::Key_Left)},
        {"Forward", &CMainFrame::OnForward, QKeySequence(Qt::ALT | Qt::Key_Right)},
        {"Print", &CMainFrame::OnPrint, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"Help", &CMainFrame::OnHelp, QKeySequence(Qt::Key_F1)},
    };
    for (const auto& c : commands) {
        QAction* action = bar->addAction(QString::fromLatin1(c.label));
        action->setObjectName(QString::fromLatin1(c.label));
        action->setShortcut(c.key);
        // A menu bar item has no room for its key, so the tooltip names it.
        action->setToolTip(action->text() + QStringLiteral(" (") + c.key.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
        connect(action, &QAction::triggered, this, c.command);
    }

    // Keys without a menu item.
    const auto addKeys = [this](const char* name, QList<QKeySequence> keys, std::function<void()> command) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, std::move(command));
        addAction(action);
    };
    addKeys("Zoom in", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
            [this] { m_view->Zoom(1); });
    addKeys("Zoom out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { m_view->Zoom(-1); });
    addKeys("Actual size", {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { m_view->Zoom(0); });
    addKeys("Find", {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { FindBar()->Open(); });
    addKeys("Close", {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { close(); });

    connect(m_view, &QWebEngineView::printFinished, this, [this](bool) { m_printer.reset(); });
    connect(m_view->page(), &QWebEnginePage::pdfPrintingFinished, this, [this](const QString&, bool) {
        m_printer.reset();
    });
}

CMainFrame::~CMainFrame() = default;

CFindBar* CMainFrame::FindBar()
{
    // Made when first asked for: its text field (the input method, the clear
    // button's icon) would cost every start a noticeable moment.
    if (m_findBar == nullptr) {
        m_findBar = new CFindBar(*m_view, centralWidget());
        centralWidget()->layout()->addWidget(m_findBar);
    }
    return m_findBar;
}

void CMainFrame::ShowWindowMaximized()
{
    // Maximised by the window manager, which fits the frame to the screen.
    // Without one (a bare X server) maximizing does nothing, so the window
    // first asks for the work area's size, with its frame (none there) at
    // the area's corner: never the geometry of the inside, which would put a
    // title bar above the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.size());
        move(area.topLeft());
    }
    showMaximized();
    // The view's GPU-drawn child makes Qt create the window's native window
    // once more on the next pass of the event loop. That pass is taken here,
    // so a box shown next (the disclaimer) is tied to the window that stays.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Qt 6.4 forgets the maximised state with the first native window, so
    // the window manager never heard of it: asked again, it fits the frame.
    if (!(windowState() & Qt::WindowMaximized))
        showMaximized();
}

void CMainFrame::SetCaption(const std::string& caption)
{
    // Qt hides "[*]" in a caption (its modified mark); doubled it shows as written.
    setWindowTitle(QString::fromStdString(caption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void CMainFrame::Navigate(const std::string& name)
{
    m_view->Navigate(name);
}

void CMainFrame::OnHome()
{
    m_view->Navigate(m_pages.contentsPage());
}

void CMainFrame::OnBack()
{
    m_view->back();
}

void CMainFrame::OnForward()
{
    m_view->forward();
}

void CMainFrame::OnPrint()
{
    if (m_printer)
        return; // the last printout is still being made
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The print dialog offers "<page title>.pdf" for a PDF file; the ".pdf"
    // is there so that a dot in the title is not taken for an extension.
    printer->setDocName(PdfFileNameOf(m_view->title(), windowTitle()));
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintPage(std::move(printer));
}

void CMainFrame::PrintPage(std::unique_ptr<QPrinter> printer)
{
    if (m_printer || !printer)
        return;
    m_printer = std::move(printer);
    // A PDF file gets the engine's own PDF: real text and working links,
    // where a printer's page is a picture of the page.
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
        m_view->page()->printToPdf(m_printer->outputFileName(), m_printer->pageLayout());
    else
        m_view->print(m_printer.get());
}

QString PdfFileNameOf(const QString& pageTitle, const QString& caption)
{
    QString name = pageTitle.simplified().isEmpty() ? caption.simplified() : pageTitle.simplified();
    // A file name, not a path; and none of the characters Windows refuses,
    // for a PDF that is passed on.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("course");
    return name.left(200) + QStringLiteral(".pdf");
}

void CMainFrame::OnHelp()
{
    const std::string help = m_pages.helpPage();
    if (!help.empty())
        m_view->Navigate(help);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == menuBar() && event->type() == QEvent::ToolTip) {
        const auto& help = static_cast<const QHelpEvent&>(*event);
        if (QAction* action = menuBar()->actionAt(help.pos())) {
            QToolTip::showText(help.globalPos(), action->toolTip(), menuBar());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kv
