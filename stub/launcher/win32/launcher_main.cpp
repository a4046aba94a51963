// The Windows package's first program. Statically linked, it needs only
// the DLLs every Windows has. It holds the package's tables and the
// runtime, and shows the course in the reader's own browser: a Windows
// package has no window program.
//
// A program of the GUI subsystem: double-clicked, it opens no console
// window beside the course (one whose closing would end the course).
// Started from a console, it joins that console, so its messages reach
// stderr there and Ctrl+C or closing the console ends the course with its
// clean-up, as a terminal's signals do on Linux.

#include "stub/browser/browser_mode.h"
#include "stub/launcher/package_options.h"
#include "stub/launcher/stub_tables.h"

#include "common/own_executable.h"
#include "common/win32/win32_messenger.h"
#include "common/win32/windows_api.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace kv {

namespace {

inline constexpr std::string_view kOwnPathUnknown =
    "The course cannot be opened: Windows did not tell the package where its own file is.";

bool IsValid(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// stdout and stderr as given (a redirection, Wine's terminal), else the
// console of the program that started this one, when there is one.
void JoinParentConsole()
{
    const bool hadStdout = IsValid(::GetStdHandle(STD_OUTPUT_HANDLE));
    const bool hadStderr = IsValid(::GetStdHandle(STD_ERROR_HANDLE));
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::FILE* reopened = nullptr;
    if (!hadStdout)
        static_cast<void>(::freopen_s(&reopened, "CONOUT$", "w", stdout));
    if (!hadStderr)
        static_cast<void>(::freopen_s(&reopened, "CONOUT$", "w", stderr));
}

} // namespace

int ProgramMain(int argc, char** argv)
{
    JoinParentConsole();
    StubTables tables = ReadStubTables();
    const std::string packagePath = OwnExecutablePath();
    if (const std::optional<int> answered = AnswerCommandLineOption(argc, argv, tables, packagePath, "Windows"))
        return *answered;
    if (packagePath.empty()) {
        std::fprintf(stderr, "%s\n", std::string(kOwnPathUnknown).c_str());
        Win32Messenger(kDefaultTitle).ShowError(std::string(kOwnPathUnknown));
        return kFailedStartExitCode;
    }
    // Opened once, here; browser mode reads the stored files through it (a
    // file that cannot be opened is said by the loader, with its path).
    return RunBrowserMode(std::move(tables), PackageFile::Open(packagePath));
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
