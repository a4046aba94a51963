#pragma once
// Starting another program directly, with one argument and no shell, so the
// argument reaches it as one intact string whatever characters it holds.

#include <string>

namespace kv {

// Starts the program at path with argument as its only argument, detached
// (its own session, never a zombie of ours). True once the program image
// has started; false when it could not be run.
bool StartDetachedProgram(const std::string& path, const std::string& argument);

} // namespace kv
