// The launcher. Statically linked, it needs nothing of the reader's machine
// but the kernel. The package's first program (stub/boot/) inflates it into
// memory and puts the builder's tables into its image; it holds the runtime
// without Qt and shows the course in the package's
// own window when the machine can run the window program, and in the
// reader's web browser otherwise (or when LOFTMERE_VIEW says so).

#include "common/boot_table.h"
#include "common/file_io.h"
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

// What a descriptor names now, for messages only; link when it cannot be told.
std::string NameOfDescriptor(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length > 0 && static_cast<std::size_t>(length) < sizeof target
               ? std::string(target, static_cast<std::size_t>(length))
               : link;
}

// The package file, opened once: the window program and browser mode both
// read the stored files through this descriptor. The first program runs
// this launcher from memory and leaves the package open for it, naming the
// descriptor in the environment (taken out at once, so nothing this
// launcher starts sees it; the descriptor stops at the next exec); a
// launcher started as a file of its own opens its own file, through the
// link, so a package renamed or replaced since it started still reads as
// the one that runs. The path only names it in messages.
PackageFile& OwnPackageFile()
{
    static PackageFile file = [] {
        const char* named = std::getenv(KV_PACKAGE_FD_VARIABLE);
        int taken = -1;
        if (named != nullptr && *named >= '0' && *named <= '9' && std::strlen(named) < 10) {
            char* end = nullptr;
            const long fd = std::strtol(named, &end, 10);
            struct stat status {};
            if (*end == '\0' && fd > STDERR_FILENO && ::fstat(static_cast<int>(fd), &status) == 0 &&
                S_ISREG(status.st_mode) && ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) == 0)
                taken = static_cast<int>(fd);
        }
        ::unsetenv(KV_PACKAGE_FD_VARIABLE);
        if (taken >= 0)
            return PackageFile(taken, NameOfDescriptor(taken));
        const std::optional<OpenedFile> opened = OpenRegularFile(std::string(kOwnExecutableLink));
        const std::string path = OwnExecutablePath();
        return PackageFile(opened ? opened->fd : -1, path.empty() ? std::string(kOwnExecutableLink) : path);
    }();
    return file;
}

// Where the package options read the package: the open file's descriptor
// while there is one.
std::string OwnPackagePath()
{
    const PackageFile& file = OwnPackageFile();
    return file.Valid() ? "/proc/self/fd/" + std::to_string(file.Descriptor()) : std::string(kOwnExecutableLink);
}

bool NotEmpty(const char* value)
{
    return value != nullptr && *value != '\0';
}

bool HasDisplay()
{
    return NotEmpty(std::getenv("DISPLAY")) || NotEmpty(std::getenv("WAYLAND_DISPLAY"));
}

int RunInBrowser(StubTables tables, PackageFile package)
{
    // Without a display only a browser the desktop's opener finds in a
    // terminal could show the course; with none, say so before anything is
    // asked or made. The rule is browser mode's own, $BROWSER included.
    if (!HasDisplay() && !ReaderHasBrowser()) {
        Say(kNothingCanShowCourse);
        return 1;
    }
    return RunBrowserMode(std::move(tables), std::move(package));
}

// The window program, when it runs; nullopt when it could not start.
std::optional<int> RunInWindow(const ViewerTable& viewerTable, const StubTables& tables, const PackageFile& package,
                               std::string& failure)
{
    const std::optional<std::uint64_t> size = package.Size();
    if (!size) {
        failure = "the package file cannot be read";
        return std::nullopt;
    }
    const std::uint64_t end = std::uint64_t{viewerTable.offset} + viewerTable.length;
    if (viewerTable.length == 0 || end > *size) {
        failure = "the window program lies outside the package file";
        return std::nullopt;
    }
    const WindowRunResult run =
        RunWindowProgram(
        WindowProgram{package.Descriptor(), viewerTable.offset, viewerTable.length, viewerTable.inflatedLength}, tables);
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
    PackageFile& package = OwnPackageFile();
    if (!package.Valid()) {
        Say(kOwnFileUnreadable, kOwnExecutableLink);
        return 1;
    }
    if (plan.tryWindow) {
        std::string failure;
        if (const std::optional<int> exitCode = RunInWindow(viewerTable, tables, package, failure))
            return *exitCode;
        const std::string reason = FirstLine(failure);
        if (!plan.browserOnFailure || DebugLoggingWanted())
            Say(kWindowCannotOpen, reason.empty() ? std::string_view("it ended at once") : std::string_view(reason));
        if (!plan.browserOnFailure)
            return 1;
    }
    return RunInBrowser(std::move(tables), std::move(package));
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
