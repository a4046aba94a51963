#pragma once
// The main window: a menu bar of five commands over the browser view. No
// tool bar, no status bar, no shortcut keys; page titles never change the
// caption.

#include "stub/runtime/stub_platform.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QPrinter;

namespace kv {

class CLoftmereView;
class ILinkHandOff;

// Where Home and Help go; read when the command fires, since the paths are
// known only after the window exists.
struct CoursePages {
    std::function<std::string()> contentsPage;
    std::function<std::string()> helpPage; // "" when the package has none
};

class CMainFrame final : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    CMainFrame(CoursePages pages, std::unique_ptr<ILinkHandOff> handOff);
    ~CMainFrame() override;

    void ShowMaximized() override;
    void SetCaption(const std::string& caption) override;
    void Navigate(const std::string& path) override;

    CLoftmereView* View() const { return m_pView; }

    void OnHome();
    void OnBack();
    void OnForward();
    void OnPrint();
    void OnHelp();

private:
    CoursePages m_pages;
    CLoftmereView* m_pView;
    // Kept until the browser has finished printing to it.
    std::unique_ptr<QPrinter> m_pPrinter;
};

} // namespace kv
