// The entry point on Windows: the platform made here, the core run
// unchanged with browser mode as its front end.

#include "stub/browser/browser_mode.h"
#include "stub/browser/win32/browser_mode_win32.h"

#include "stub/browser/browser_shell.h"
#include "stub/browser/stable_address.h"
#include "stub/browser/win32/win32_browser_platform.h"
#include "stub/runtime/win32/win32_file_system.h"

#include "common/clock.h"

namespace kv {

int RunBrowserMode(StubTables tables, PackageFile package)
{
    return RunWindowsBrowserMode(std::move(tables), std::move(package), ShellExecuteOpen, &::MessageBoxW);
}

int RunWindowsBrowserMode(StubTables tables, PackageFile package, ShellOpenFunction open,
                          MessageBoxFunction box)
{
    // Made first, so gone last: its end lets a held logoff or console close
    // end the process, which must wait until everything below has cleaned up.
    Win32BrowserPlatform platform(std::move(open), box);
    const std::optional<std::string> token = MakeToken();
    if (!token || !platform.Listen(StableAddress(tables))) {
        platform.PrintError(std::string(kNoLocalAddress));
        if (const std::unique_ptr<IMessenger> boxes = platform.MessageBoxes(kDefaultTitle))
            boxes->ShowError(std::string(kNoLocalAddress));
        return kFailedStartExitCode;
    }
    BrowserShell shell(platform, *token, platform.Port(), platform.Host());
    Win32FileSystem fileSystem;
    SystemClock clock;
    CLoftmereApp app(shell, fileSystem, clock, std::move(tables), std::move(package));
    return RunLoftmere(app);
}

} // namespace kv
