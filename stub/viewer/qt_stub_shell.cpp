#include "stub/viewer/qt_stub_shell.h"

#include "stub/desktop/browser_hand_off.h"
#include "stub/runtime/cleanup_worker.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/viewer/main_frame.h"
#include "common/profile_file_name.h"
#include "common/qt/qt_profile_store.h"

#include <QApplication>

#include <sys/resource.h>
#include <unistd.h>

namespace kv {

namespace {

// The nice value of work that should only take what nobody else wants.
constexpr int kBackgroundNice = 19;

} // namespace

QtStubShell::QtStubShell(std::optional<std::string> home) : m_messenger(kDefaultTitle), m_home(std::move(home)) {}

QtStubShell::~QtStubShell() = default;

void QtStubShell::SetApplicationName(const std::string& name)
{
    m_messenger.SetCaption(name);
    // Qt names the application's own folders after these (the browser
    // engine's defaults among them): with the title mapped as the store maps
    // it they stay inside Kestravale/<title>, whatever the title holds.
    QCoreApplication::setOrganizationName(QString::fromLatin1(kProfileOrganisation));
    QCoreApplication::setApplicationName(QString::fromStdString(ProfileApplicationName(name)));
    OpenWindow(name);
}

std::unique_ptr<IProfileStore> QtStubShell::OpenProfileStore(const std::string& organisation,
                                                             const std::string& application)
{
    const std::optional<PackageStorage> storage = FindPackageStorage(m_home, organisation, application);
    if (!storage)
        return nullptr;
    return std::make_unique<QtProfileStore>(storage->profileFile);
}

void QtStubShell::OpenWindow(const std::string& title)
{
    if (m_frame)
        return;
    // Until ShowCourse the window has no course: its commands do nothing.
    CoursePages pages{[this] { return m_course ? m_course->contentsPage : std::string(); },
                      [this] { return m_course ? m_course->helpPage : std::string(); },
                      [this]() -> const ExtractFolder* { return m_course ? &m_course->folder : nullptr; },
                      [this](const std::string& name) -> std::optional<std::string> {
                          if (!m_course || !m_course->lockedPart)
                              return std::nullopt;
                          return m_course->lockedPart(name);
                      },
                      [this](const std::string& name) -> std::optional<std::string> {
                          if (!m_course || !m_course->pageInPlace)
                              return std::nullopt;
                          return m_course->pageInPlace(name);
                      }};
    const std::optional<PackageStorage> storage = FindPackageStorage(m_home, kProfileOrganisation, title);
    m_frame = std::make_unique<CMainFrame>(std::move(pages),
                                           std::make_unique<BrowserHandOff>(m_desktop, m_messenger),
                                           storage ? storage->dataFolder : std::string());
    // Without a window manager a box without a parent would stay hidden
    // behind the maximized window.
    m_messenger.SetParent(m_frame.get());
    QObject::connect(m_frame.get(), &QObject::destroyed, [this] { m_messenger.SetParent(nullptr); });
    m_frame->ShowWindowMaximized();
    m_frame->SetCaption(title);
}

void QtStubShell::CloseWindow()
{
    m_frame.reset();
    m_course = nullptr;
}

int QtStubShell::ShowCourse(const CourseToShow& course)
{
    OpenWindow(course.caption);
    m_course = &course;
    m_frame->Navigate(course.frontPage);
    const int exitCode = m_eventLoop ? m_eventLoop(*m_frame) : QApplication::exec();
    // The window and its view let go of the folder before exit deletes it.
    m_frame.reset();
    m_course = nullptr;
    return exitCode;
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
