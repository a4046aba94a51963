// The Windows package's first program, for now only a carrier of the
// package's tables: it reads them, so the builder has a stub to fill, and
// ends with exit code 1. The Windows launcher proper replaces this file.

#include "stub/launcher/stub_tables.h"

namespace kv {

int ProgramMain()
{
    static_cast<void>(ReadStubTables());
    return 1;
}

} // namespace kv

int main()
{
    return kv::ProgramMain();
}
