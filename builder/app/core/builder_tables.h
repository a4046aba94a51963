#pragma once
// The builder program's own embedded tables (its BrandTable, its
// CompilerTable and its WindowsStubTable). Defined once in kv_builder_tables, which only the builder
// programs link: each marker must occur exactly twice in the program.

#include "builder/app/core/compiler_table.h"
#include "builder/app/core/windows_stub_table.h"
#include "common/brand_table.h"

namespace kv {

class IMessenger;

// The builder's BrandTable as the program file holds it.
BrandReading ReadOwnBrandTable();

// Start-up check of the builder's own BrandTable: false after "Branding check
// failure (software corrupted)"; the program then ends with exit code 1.
bool CheckOwnBrandTable(IMessenger& messenger);

// The builder's CompilerTable, as the merge step left it.
CompilerTable ReadOwnCompilerTable();

// Where the builder's Windows stub lies, as the merge step left it; not
// merged when the builder carries none.
CompilerTable ReadOwnWindowsStubTable();

} // namespace kv
