#pragma once
// The package's embedded tables, carried by the launcher (object library
// kv_stub_tables). Only the launcher links it: the markers must occur
// exactly twice in a program that carries a table, and nowhere else in it.
// On Linux the first program (stub/boot/) carries the copies the builder
// fills and puts them over these before the launcher runs. The window
// program gets the tables handed over.

#include "common/viewer_table.h"
#include "stub/runtime/loftmere_app.h"

#include <vector>

namespace kv {

// Copies of the tables as they lie in the running image (the builder fills
// them in the package file, so they are read through a volatile view).
std::vector<unsigned char> CopyBrandTableImage();
std::vector<unsigned char> CopyPackageTableImage();
std::vector<unsigned char> CopyAffiliateBlockImage();

// All three, for CLoftmereApp.
StubTables ReadStubTables();

// Where the window program lies in the package file.
ViewerTable ReadOwnViewerTable();

} // namespace kv
