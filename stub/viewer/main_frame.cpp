#include "stub/viewer/main_frame.h"

#include "stub/viewer/browser_hand_off.h"
#include "stub/viewer/loftmere_view.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace kv {

CMainFrame::CMainFrame(CoursePages pages, std::unique_ptr<ILinkHandOff> handOff)
    : m_pages(std::move(pages)), m_pView(new CLoftmereView(std::move(handOff), this))
{
    setCentralWidget(m_pView);
    QMenuBar* bar = menuBar();
    // In the window itself, not in a desktop's global menu.
    bar->setNativeMenuBar(false);
    const struct {
        const char* label;
        void (CMainFrame::*command)();
    } commands[] = {
        {"Home", &CMainFrame::OnHome},   {"Back", &CMainFrame::OnBack}, {"Forward", &CMainFrame::OnForward},
        {"Print", &CMainFrame::OnPrint}, {"Help", &CMainFrame::OnHelp},
    };
    for (const auto& c : commands) {
        QAction* action = bar->addAction(QString::fromLatin1(c.label));
        action->setObjectName(QString::fromLatin1(c.label));
        connect(action, &QAction::triggered, this, c.command);
    }
    connect(m_pView, &QWebEngineView::printFinished, this, [this](bool) { m_pPrinter.reset(); });
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::ShowMaximized()
{
    // Without a window manager (a bare X server) maximizing does nothing, so
    // the window first takes the screen's whole work area itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

void CMainFrame::SetCaption(const std::string& caption)
{
    // Qt hides "[*]" in a caption (its modified mark); doubled it shows as written.
    setWindowTitle(QString::fromStdString(caption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void CMainFrame::Navigate(const std::string& path)
{
    m_pView->Navigate(path);
}

void CMainFrame::OnHome()
{
    m_pView->Navigate(m_pages.contentsPage());
}

void CMainFrame::OnBack()
{
    m_pView->back();
}

void CMainFrame::OnForward()
{
    m_pView->forward();
}

void CMainFrame::OnPrint()
{
    if (m_pPrinter)
        return; // the last printout is still being made
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The browser prints the page alone: no title, address, date or page
    // number goes into the margins.
    m_pPrinter = std::move(printer);
    m_pView->print(m_pPrinter.get());
}

void CMainFrame::OnHelp()
{
    const std::string help = m_pages.helpPage();
    if (!help.empty())
        m_pView->Navigate(help);
}

} // namespace kv
