#pragma once
// The main window: a menu bar of five commands over the browser view, and a
// find bar under it while it is open. No tool bar, no status bar; page
// titles never change the caption.
//
// Keys: Alt+Home Home, Alt+Left Back, Alt+Right Forward, Ctrl+P Print, F1
// Help (each shown in its command's tooltip); Ctrl+Plus, Ctrl+Minus, Ctrl+0
// and Ctrl+wheel zoom; Ctrl+F finds; Ctrl+W and Ctrl+Q close the window.

#include "stub/runtime/stub_platform.h"
#include "stub/desktop/navigation_rule.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QIcon;
class QPrinter;

namespace kv {

class CFindBar;
class CLoftmereView;
class ExtractFolder;
class ILinkHandOff;

// Where Home and Help go, as stored names; read when the command fires,
// since the window opens before the course is written.
struct CoursePages {
    std::function<std::string()> contentsPage;
    std::function<std::string()> helpPage; // "" when the package has none
    // The run's extraction folder, null until it exists: every page comes from it.
    std::function<const ExtractFolder*()> folder;
    LockedPartLookup lockedPart; // the schedule's withheld parts; may be empty
    // What the course scheme answers in place of a file (the runtime's
    // PageInPlace); lockedPart when empty.
    LockedPartLookup pageInPlace;
};

// The viewer's icon, for the window and its message boxes.
QIcon LoftmereIcon();

// The file name a page prints to as PDF: its title (else the caption) made
// safe for a file name, and ".pdf".
QString PdfFileNameOf(const QString& pageTitle, const QString& caption);

class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    // dataFolder: where the view keeps cookies and local storage; "" for nowhere.
    CMainFrame(CoursePages pages, std::unique_ptr<ILinkHandOff> handOff, const std::string& dataFolder = {});
    ~CMainFrame() override;

    // Shows the window maximized (and updates it).
    void ShowWindowMaximized();
    void SetCaption(const std::string& caption);
    // A plain navigation of the view to the stored file called name.
    void Navigate(const std::string& name);

    CLoftmereView* View() const { return m_view; }
    // The find bar under the view, made the first time it is asked for.
    CFindBar* FindBar();

    void OnHome();
    void OnBack();
    void OnForward();
    // Asks for a printer, then PrintPage.
    void OnPrint();
    void OnHelp();
    // The page alone goes to printer: no title, address, date or page number
    // in the margins, no background. A printer set to a PDF file gets the
    // engine's PDF (text and links) instead of a printed picture. Ignored
    // while the last printout is being made.
    void PrintPage(std::unique_ptr<QPrinter> printer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CoursePages m_pages;
    CLoftmereView* m_view;
    CFindBar* m_findBar = nullptr;
    // Kept until the browser has finished printing to it.
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace kv
