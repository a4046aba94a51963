// The launcher. Statically linked, it needs nothing of the reader's machine
// but the kernel. The package's first program (stub/boot/) inflates it into
// memory and puts the builder's tables into its image; it holds the runtime
// without Qt and shows the course in the package's
// own window when the machine can run the window program, and in the
// reader's web browser otherwise (or when LOFTMERE_VIEW says so).

#include "common/boot_table.h"
#include "common/own_executable.h"
#include "common/text_ops.h"
#include "stub/handover/handover.h"
#include "stub/handover/posix/handover_socket.h"
#include "stub/launcher/launch_plan.h"
#include "stub/launcher/package_options.h"
#include "stub/launcher/stub_tables.h"
#include "stub/launcher/window_program.h"

#include "stub/browser/browser_mode.h"
#include "stub/desktop/posix/browser_commands.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

void Say(std::string_view sentence)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(sentence.size()), sentence.data());
}

void Say(std::string_view format, std::string_view text)
{
    Say(FormatMessageText(format, text));
}

// The package file. The first program runs this launcher from memory and
// leaves the package open for it, naming the descriptor in the environment
// (taken out at once, so nothing this launcher starts sees it; the
// descriptor stops at the next exec); a launcher started as a file of its
// own is its package.
const std::string& OwnPackagePath()
{
    static const std::string path = [] {
        const char* named = std::getenv(KV_PACKAGE_FD_VARIABLE);
        std::string taken;
        if (named != nullptr && *named >= '0' && *named <= '9' && std::strlen(named) < 10) {
            char* end = nullptr;
            const long fd = std::strtol(named, &end, 10);
            struct stat status {};
            if (*end == '\0' && fd > STDERR_FILENO && ::fstat(static_cast<int>(fd), &status) == 0 &&
                S_ISREG(status.st_mode) && ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) == 0)
                taken = "/proc/self/fd/" + std::to_string(fd);
        }
        ::unsetenv(KV_PACKAGE_FD_VARIABLE);
        return taken.empty() ? std::string(kOwnExecutableLink) : taken;
    }();
    return path;
}

bool NotEmpty(const char* value)
{
    return value != nullptr && *value != '\0';
}

bool HasDisplay()
{
    return NotEmpty(std::getenv("DISPLAY")) || NotEmpty(std::getenv("WAYLAND_DISPLAY"));
}

int RunInBrowser(StubTables tables, const std::string& packagePath)
{
    // Without a display only a browser the desktop's opener finds in a
    // terminal could show the course; with none, say so before anything is
    // asked or made. The rule is browser mode's own, $BROWSER included.
    if (!HasDisplay() && !ReaderHasBrowser()) {
        Say(kNothingCanShowCourse);
        return 1;
    }
    return RunBrowserMode(std::move(tables), packagePath);
}

// The window program, when it runs; nullopt when it could not start.
std::optional<int> RunInWindow(const ViewerTable& viewerTable, const StubTables& tables, std::string& failure)
{
    OwnedFd package(::open(OwnPackagePath().c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!package.Valid() || ::fstat(package.Get(), &status) != 0) {
        failure = "the package file cannot be read";
        return std::nullopt;
    }
    const std::uint64_t end = std::uint64_t{viewerTable.offset} + viewerTable.length;
    if (viewerTable.length == 0 || end > static_cast<std::uint64_t>(status.st_size)) {
        failure = "the window program lies outside the package file";
        return std::nullopt;
    }
    const WindowRunResult run =
        RunWindowProgram(
        WindowProgram{package.Get(), viewerTable.offset, viewerTable.length, viewerTable.inflatedLength}, tables);
    if (run.outcome == WindowRunResult::Outcome::CouldNotStart) {
        failure = run.startFailure;
        return std::nullopt;
    }
    if (run.endSignal != 0) {
        if (run.endSignal != SIGTERM && run.endSignal != SIGINT && run.endSignal != SIGHUP)
            Say(run.extracted ? kWindowEndedUnexpectedlyAfterExtracting : kWindowEndedUnexpectedly);
        return 128 + run.endSignal;
    }
    return run.exitCode;
}

} // namespace

int ProgramMain(int argc, char** argv)
{
    StubTables tables = ReadStubTables();
    if (const std::optional<int> answered = AnswerCommandLineOption(argc, argv, tables, OwnPackagePath(), "Linux"))
        return *answered;
    const ViewerTable viewerTable = ReadOwnViewerTable();
    const ViewChoice choice = ParseViewChoice(std::getenv(kViewVariable));
    const LaunchPlan plan = PlanLaunch(choice, viewerTable.joined, HasDisplay());

    if (choice == ViewChoice::Window && !viewerTable.joined) {
        Say(kNoWindowProgram);
        return 1;
    }
    if (plan.tryWindow) {
        std::string failure;
        if (const std::optional<int> exitCode = RunInWindow(viewerTable, tables, failure))
            return *exitCode;
        const std::string reason = FirstLine(failure);
        if (!plan.browserOnFailure || DebugLoggingWanted())
            Say(kWindowCannotOpen, reason.empty() ? std::string_view("it ended at once") : std::string_view(reason));
        if (!plan.browserOnFailure)
            return 1;
    }
    return RunInBrowser(std::move(tables), OwnPackagePath());
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
