// A package stub that always runs in browser mode, for the end-to-end test
// until the launcher carries the mode: the embedded tables, then
// RunBrowserMode on its own file. Linked statically like the launcher.
#include "stub/browser/browser_mode.h"
#include "stub/launcher/stub_tables.h"

#include "common/own_executable.h"

int main()
{
    return kv::RunBrowserMode(kv::ReadStubTables(), kv::OwnExecutablePath());
}
