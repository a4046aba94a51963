#pragma once
// The viewer stub's embedded tables (library kv_stub_tables). Only the real
// viewer program links it: the markers must occur exactly twice in the
// program that carries a table, and nowhere else in it.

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

} // namespace kv
