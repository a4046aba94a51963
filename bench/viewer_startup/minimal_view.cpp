// The baseline: a browser view that only loads one local page, printing the
// wall-clock time (nanoseconds since 1970) when the load has finished.
//
//   kv_minimal_view PAGE

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace kv {



int ProgramMain(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QWebEngineView view;
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("loaded %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    // The benchmark's X server has no window manager, so showMaximized alone
    // keeps the small default size; the viewer takes the whole screen first,
    // and so must the baseline, or it would render a smaller page.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        view.setGeometry(screen->availableGeometry());
    view.showMaximized();
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    return QApplication::exec();
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
