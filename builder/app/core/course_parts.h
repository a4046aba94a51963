#pragma once
// The parts a build of the course folder would make, with their titles, as
// the contents page lists them: for the dialog to show before Create.

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct BuilderState;

// The titles of the parts in course order; empty when the folder of
// SourcePath cannot be read or holds no part. Reads the articles as the
// build does (nothing is reported; the build tells what is wrong).
std::vector<std::string> PlanCourseParts(const BuilderState& state);

// "1 Getting Started (day 0)", one line per part; days between parts.
std::vector<std::string> PartLines(const std::vector<std::string>& titles, std::int64_t days);

} // namespace kv
