#include "stub/viewer/qt_stub_shell.h"

#include "stub/runtime/cleanup_worker.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/viewer/main_frame.h"
#include "common/qt/qt_profile_store.h"

#include <QCoreApplication>

namespace kv {

QtStubShell::QtStubShell() : m_messenger(kDefaultTitle) {}

void QtStubShell::SetApplicationName(const std::string& name)
{
    m_messenger.SetCaption(name);
    QCoreApplication::setApplicationName(QString::fromStdString(name));
}

std::unique_ptr<IProfileStore> QtStubShell::OpenProfileStore(const std::string& organisation,
                                                             const std::string& application)
{
    return std::make_unique<QtProfileStore>(organisation, application);
}

std::unique_ptr<IMainWindow> QtStubShell::CreateMainWindow(const CLoftmereApp& app)
{
    CoursePages pages{[&app] { return app.m_strContentsPage; }, [&app] { return app.m_strHelpPage; }};
    return std::make_unique<CMainFrame>(std::move(pages), std::make_unique<BrowserHandOff>(m_desktop, m_messenger));
}

bool QtStubShell::StartWorker(std::function<void()> body)
{
    return StartDetachedWorker(std::move(body));
}

} // namespace kv
