// The entry point on Linux: the platform made here, the core run unchanged
// with browser mode as its front end.

#include "stub/browser/browser_mode.h"

#include "stub/browser/browser_shell.h"
#include "stub/browser/posix/posix_browser_platform.h"
#include "stub/browser/stable_address.h"
#include "stub/runtime/posix/posix_file_system.h"

#include "common/clock.h"

#include <cstdio>

namespace kv {

int RunBrowserMode(StubTables tables, PackageFile package)
{
    PosixBrowserPlatform platform;
    const std::optional<std::string> token = MakeToken();
    if (!token || !platform.Listen(StableAddress(tables))) {
        std::fprintf(stderr, "%s\n", std::string(kNoLocalAddress).c_str());
        return kFailedStartExitCode;
    }
    BrowserShell shell(platform, *token, platform.Port(), platform.Host());
    PosixFileSystem fileSystem;
    SystemClock clock;
    CLoftmereApp app(shell, fileSystem, clock, std::move(tables), std::move(package));
    return RunLoftmere(app);
}

} // namespace kv
