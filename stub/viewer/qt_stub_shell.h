#pragma once
// The window program as a front end: message boxes, the per-user store,
// the cleanup worker, and the main window that shows the course. The window
// opens as soon as the package's title is known, so the disclaimer and
// every error stand over it (message boxes are its children) and its
// browser engine starts while the files are extracted; it shows a page of
// the course only once ShowCourse is asked.

#include "stub/runtime/stub_platform.h"
#include "stub/desktop/posix/user_folders.h"
#include "stub/viewer/qt_desktop_services.h"
#include "common/qt/qt_messenger.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kv {

class CMainFrame;

class QtStubShell final : public IStubShell {
public:
    // home is where the reader's store and the engine's data go; without
    // one the package keeps nothing between runs and says nothing about it.
    explicit QtStubShell(std::optional<std::string> home = FindUserHome());
    ~QtStubShell() override;

    IMessenger& Messenger() override { return m_messenger; }
    // Also opens the main window, maximized and captioned with name.
    void SetApplicationName(const std::string& name) override;
    std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                    const std::string& application) override;
    bool StartWorker(std::function<void()> body) override;
    std::unique_ptr<IBackgroundTask> StartTask(std::function<void()> body) override;
    // The front page in the window, then the event loop until the window
    // closes (or the loop is told to end); the window is gone on return.
    int ShowCourse(const CourseToShow& course) override;

    // What runs while the course is shown, with the window; by default the
    // application's event loop (QApplication::exec).
    void SetEventLoop(std::function<int(CMainFrame&)> eventLoop) { m_eventLoop = std::move(eventLoop); }
    // The main window while it is open; null before SetApplicationName and
    // after ShowCourse.
    CMainFrame* Window() const { return m_frame.get(); }
    // Closes the window a start that failed left open.
    void CloseWindow();

private:
    void OpenWindow(const std::string& title);

    QtMessenger m_messenger;
    QtDesktopServices m_desktop;
    std::optional<std::string> m_home;
    // The course while ShowCourse shows it; the window's commands read it.
    const CourseToShow* m_course = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
    std::function<int(CMainFrame&)> m_eventLoop;
};

} // namespace kv
