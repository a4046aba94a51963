// A package stub that always runs in browser mode: the embedded tables, then
// RunBrowserMode on its own file. The end-to-end test runs it where there is
// no window program to join into a real package (the sanitizer build, a
// build without Qt); linked statically like the launcher otherwise.
#include "stub/browser/browser_mode.h"
#include "stub/launcher/stub_tables.h"

#include "common/own_executable.h"

int main()
{
    return kv::RunBrowserMode(kv::ReadStubTables(), kv::PackageFile::Open(kv::OwnExecutablePath()));
}
