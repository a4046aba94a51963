#pragma once
// Browser mode's whole run on Windows with the shell's "open" and the
// message box given, so tests run it as the launcher does without a real
// browser or a reader at the boxes. RunBrowserMode passes the real ones.

#include "stub/desktop/win32/shell_browser_opener.h"
#include "stub/runtime/loftmere_app.h"

#include "common/win32/win32_messenger.h"

#include <string>

namespace kv {

int RunWindowsBrowserMode(StubTables tables, PackageFile package, ShellOpenFunction open,
                          MessageBoxFunction box);

} // namespace kv
