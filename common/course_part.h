#pragma once
// Which stored files are course parts: the release schedule counts them in
// directory order, the viewer releases them one at a time, and the builder
// keeps their order when it builds a new edition of a package.

#include <string_view>

namespace kv {

// True for everything but the three index pages, "help.html" in any case,
// pictures and the files pages use (StoredKind::Picture and StoredKind::Asset).
bool IsCoursePart(std::string_view name);

} // namespace kv
