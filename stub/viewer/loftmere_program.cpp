#include "stub/viewer/loftmere_program.h"

#include "common/clock.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/runtime/posix/posix_file_system.h"
#include "stub/desktop/posix/user_folders.h"
#include "stub/viewer/course_scheme.h"
#include "stub/viewer/launcher_link.h"
#include "stub/viewer/loftmere_view.h"
#include "stub/viewer/main_frame.h"
#include "stub/viewer/qt_stub_shell.h"
#include "stub/desktop/posix/termination_signals.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace kv {

int RunLoftmereProgram(int argc, char** argv, const std::function<void(CMainFrame&)>& started)
{
    // The launcher starts this program and hands it the package's tables
    // and file; on its own it has nothing to show.
    std::optional<ReceivedHandover> handover = ReceiveLauncherHandover();
    if (!handover) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(kStartedWithoutPackage.size()), kStartedWithoutPackage.data());
        return 1;
    }

    // SIGTERM, SIGINT and SIGHUP end the event loop, so the normal exit
    // deletes the extracted files; so does the launcher's going away. The
    // handlers come first: the files are being written before the toolkit
    // is up, and a signal then must wait for the loop, not end the process.
    const int terminationReadEnd = InstallTerminationSignals();

    // Chromium will not start as root with its sandbox on; anyone else keeps it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine takes its list of schemes when it starts: before the application.
    RegisterCourseScheme();

    // With HOME unset the toolkit, the browser engine and the programs the
    // hand-off starts would all take "/" for the home; the password
    // database's home serves them all instead. Without any home the package
    // keeps nothing (the shell opens no store).
    const std::optional<std::string> home = FindUserHome();
    if (home && (::getenv("HOME") == nullptr || ::getenv("HOME")[0] != '/'))
        ::setenv("HOME", home->c_str(), 1);
    if (!home)
        qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1"); // it would go to "/.cache"

    // The checks, and the extraction when the terms were accepted before,
    // begin before the toolkit and its browser engine start, which take
    // longer than writing a large course; the page waits for the files.
    QtStubShell shell(home);
    PosixFileSystem posixFileSystem;
    ReportingFileSystem fileSystem(posixFileSystem);
    SystemClock clock;
    // It goes before the toolkit does (a start that ends the process at
    // once keeps it until then).
    auto app = std::make_unique<CLoftmereApp>(shell, fileSystem, clock, handover->tables, TakePackageFile(*handover));
    app->BeginStart();

    // The package reads no command-line option: neither Qt nor the browser
    // engine sees the arguments it was started with.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    QApplication::setWindowIcon(LoftmereIcon());
    // Qt has its display. What it said before that (no display, a missing
    // plugin) went to the launcher; what it and the engine say from now on
    // is for a developer who asks.
    ReportWindowReady(*handover);
    if (!DebugLoggingWanted())
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    // A signal that came before the loop is in the pipe: the loop ends as
    // soon as it runs.
    bool terminationRequested = false;
    const auto endRun = [&terminationRequested] {
        terminationRequested = true;
        QCoreApplication::exit(0);
    };
    if (const int readEnd = terminationReadEnd; readEnd >= 0) {
        auto* notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application, [endRun, readEnd] {
            if (TakeTerminationRequest(readEnd))
                endRun();
        });
    }
    auto* launcherWatch = new QSocketNotifier(kHandoverDescriptor, QSocketNotifier::Read, &application);
    QObject::connect(launcherWatch, &QSocketNotifier::activated, &application, [endRun, launcherWatch] {
        if (LauncherGone()) {
            launcherWatch->setEnabled(false);
            endRun();
        }
    });

    shell.SetEventLoop([&](CMainFrame& frame) {
        if (terminationRequested)
            return 0;
        // Loaded or not, the first page ends the start: the engine is up.
        QObject::connect(frame.View(), &QWebEngineView::loadFinished, &frame, [] { ReportPageShown(); },
                         Qt::SingleShotConnection);
        if (started)
            started(frame);
        return QApplication::exec();
    });
    const int exitCode = RunLoftmere(*app);
    // A start that failed leaves the window open; it goes before the toolkit.
    shell.CloseWindow();
    app.reset();
    return exitCode;
}

} // namespace kv
