// The viewer program with one addition: when the first page has finished
// loading it prints the wall-clock time (nanoseconds since 1970) and exits
// through the normal exit. Only the start-up benchmarks run it. With
// KV_BENCH_KEEP_PAGE set, it first writes the page it shows to that path, so
// a bare view can later open the same page (the viewer deletes its copy at
// exit); the benchmark sets it only for an untimed warm-up run.

#include "stub/viewer/loftmere_program.h"
#include "stub/viewer/loftmere_view.h"
#include "stub/viewer/main_frame.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <QWebEnginePage>

#include <chrono>
#include <cstdio>

namespace kv {



int ProgramMain(int argc, char** argv)
{
    return RunLoftmereProgram(argc, argv, [](CMainFrame& frame) {
        QWebEngineView* view = frame.View();
        QObject::connect(view, &QWebEngineView::loadFinished, view, [view](bool) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("loaded %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
            const QByteArray keep = qgetenv("KV_BENCH_KEEP_PAGE");
            if (keep.isEmpty()) {
                QCoreApplication::exit(0);
                return;
            }
            // The window shows its pages through its own scheme, so the
            // page is kept as the engine holds it (the list filled in).
            view->page()->toHtml([target = QFile::decodeName(keep)](const QString& html) {
                QFile kept(target);
                if (!kept.open(QIODevice::WriteOnly | QIODevice::Truncate) || kept.write(html.toUtf8()) < 0)
                    std::fprintf(stderr, "could not keep the page in %s\n", qPrintable(target));
                kept.close();
                QCoreApplication::exit(0);
            });
        });
    });
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
