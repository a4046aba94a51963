#pragma once
// The Windows stub's version resource, filled per package like its tables:
// the course title as product name, the author as company, a version from
// the build time. The icon is the stub's own and needs no filling.

#include <cstdint>
#include <string>

namespace kv {

struct BuilderState;
struct StubImage;

// Finds the version block in the stub (read once from the builder's file)
// and keeps its bytes. False for a stub that carries none; its packages
// then carry no version.
bool TakeVersionBlock(StubImage& stub);

// The product name, company and version of a package built from state at
// packageTime (seconds since 1970), into the stub's copy of its block; the
// stub's own bytes stay as they are for the next build.
void FillStubVersion(StubImage& stub, const BuilderState& state, std::int64_t packageTime);

// What the package's properties give as its description.
std::string PackageDescription(const std::string& title);

} // namespace kv
