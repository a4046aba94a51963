// The viewer program with one addition: when the first page has finished
// loading it prints the wall-clock time (nanoseconds since 1970) and exits
// through the normal exit. Only the start-up benchmark runs it.

#include "stub/viewer/loftmere_program.h"
#include "stub/viewer/loftmere_view.h"
#include "stub/viewer/main_frame.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace kv {



int ProgramMain(int argc, char** argv)
{
    return RunLoftmereProgram(argc, argv, [](CMainFrame& frame) {
        QObject::connect(frame.View(), &QWebEngineView::loadFinished, frame.View(), [](bool) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("loaded %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
