#pragma once
// Browser mode: the course shown in the reader's own web browser, served by
// a loopback server that only this run's token opens. The launcher calls it
// when the window program cannot run (or the reader asked for it).

#include "stub/runtime/loftmere_app.h"

#include <string>
#include <string_view>

namespace kv {

// The loopback server or its token could not be had.
inline constexpr std::string_view kNoLocalAddress =
    "The course cannot be shown: no local address for the browser could be opened.";

// Runs the whole life of the package in browser mode: the same start-up as
// the window (brand check, disclaimer, extraction, contents list), the pages
// served until the reader closes the course, leaves it (IdleLimits),
// or a termination signal arrives; then the extracted files are deleted.
// package: the package file the launcher opened (its stored files are read
// from it).
// Returns the process exit code.
int RunBrowserMode(StubTables tables, PackageFile package);

} // namespace kv
