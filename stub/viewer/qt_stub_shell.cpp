#include "stub/viewer/qt_stub_shell.h"

#include "stub/runtime/cleanup_worker.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/viewer/main_frame.h"
#include "common/profile_file_name.h"
#include "common/qt/qt_profile_store.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <unistd.h>

namespace kv {

namespace {

// The nice value of work that should only take what nobody else wants.
constexpr int kBackgroundNice = 19;

} // namespace

QtStubShell::QtStubShell(std::optional<std::string> home) : m_messenger(kDefaultTitle), m_home(std::move(home)) {}

void QtStubShell::SetApplicationName(const std::string& name)
{
    m_messenger.SetCaption(name);
    // Qt names the application's own folders after these (the browser
    // engine's defaults among them): with the title mapped as the store maps
    // it they stay inside Kestravale/<title>, whatever the title holds.
    QCoreApplication::setOrganizationName(QString::fromLatin1(kProfileOrganisation));
    QCoreApplication::setApplicationName(QString::fromStdString(ProfileApplicationName(name)));
}

std::unique_ptr<IProfileStore> QtStubShell::OpenProfileStore(const std::string& organisation,
                                                             const std::string& application)
{
    const std::optional<PackageStorage> storage = FindPackageStorage(m_home, organisation, application);
    if (!storage)
        return nullptr;
    return std::make_unique<QtProfileStore>(storage->profileFile);
}

std::unique_ptr<IMainWindow> QtStubShell::CreateMainWindow(const CLoftmereApp& app)
{
    CoursePages pages{[&app] { return app.m_strContentsPage; }, [&app] { return app.m_strHelpPage; },
                      [&app] { return app.Folder(); },
                      [&app](const std::string& name) { return app.LockedPartPage(name); },
                      [&app](const std::string& name) { return app.PageInPlace(name); }};
    const std::optional<PackageStorage> storage = FindPackageStorage(m_home, kProfileOrganisation, app.AppTitle());
    auto frame = std::make_unique<CMainFrame>(std::move(pages), std::make_unique<BrowserHandOff>(m_desktop, m_messenger),
                                              storage ? storage->dataFolder : std::string());
    // Without a window manager a box without a parent would stay hidden
    // behind the maximized window.
    m_messenger.SetParent(frame.get());
    QObject::connect(frame.get(), &QObject::destroyed, [this] { m_messenger.SetParent(nullptr); });
    return frame;
}

bool QtStubShell::StartWorker(std::function<void()> body)
{
    return StartDetachedWorker(std::move(body));
}

std::unique_ptr<IBackgroundTask> QtStubShell::StartTask(std::function<void()> body)
{
    // The task writes the course while the toolkit and the browser engine
    // start on the main thread, which the page waits for as well: those go
    // first, and the writing (with the copy threads it starts, which take
    // its priority) has what processor time they leave.
    return StartJoinableTask([body = std::move(body)] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
        body();
    });
}

} // namespace kv
