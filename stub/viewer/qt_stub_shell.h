#pragma once
// The viewer program's side of start-up: message boxes, the per-user store,
// the main window and the cleanup worker. Message boxes are children of the
// main window once it exists.

#include "stub/runtime/stub_platform.h"
#include "stub/runtime/posix/user_folders.h"
#include "stub/viewer/qt_desktop_services.h"
#include "common/qt/qt_messenger.h"

namespace kv {

class QtStubShell final : public IStubShell {
public:
    // home is where the reader's store and the engine's data go; without
    // one the package keeps nothing between runs and says nothing about it.
    explicit QtStubShell(std::optional<std::string> home = FindUserHome());

    IMessenger& Messenger() override { return m_messenger; }
    void SetApplicationName(const std::string& name) override;
    std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                    const std::string& application) override;
    std::unique_ptr<IMainWindow> CreateMainWindow(const CLoftmereApp& app) override;
    bool StartWorker(std::function<void()> body) override;
    std::unique_ptr<IBackgroundTask> StartTask(std::function<void()> body) override;

private:
    QtMessenger m_messenger;
    QtDesktopServices m_desktop;
    std::optional<std::string> m_home;
};

} // namespace kv
