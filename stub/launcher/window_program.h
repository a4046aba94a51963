#pragma once
// Window mode, the launcher's side: the window program (the Qt viewer that
// travels in the package, deflated) is inflated into an anonymous memory
// file and started from there (memfd_create and fexecve: nothing of
// it is written to disk). The launcher stays its parent: it hands over the
// tables and the package file, keeps the child's stderr until the child
// reports its window can be shown (so a loader error or a failed display
// connection never reaches the reader), passes termination signals on, and
// deletes the extracted files after the child, however the child ended.
// A child ended by a signal before it showed its first page counts as one
// that could not start. When the session names no runtime folder, the child
// gets a private one, removed after it.

#include "stub/runtime/loftmere_app.h"

#include <cstdint>
#include <string>

namespace kv {

struct WindowProgram {
    int packageFile = -1;     // the package, read-only
    std::uint64_t offset = 0; // where the window program lies in it
    std::uint64_t length = 0;
    std::uint32_t inflatedLength = 0; // 0: stored as it is; else deflated, this long once inflated
};

struct WindowRunResult {
    // Ran: the window came up (or the reader ended the program while it
    // started); exitCode is the program's. CouldNotStart: try another way
    // (also when a signal ended it before its first page was shown).
    enum class Outcome { Ran, CouldNotStart } outcome = Outcome::CouldNotStart;
    int exitCode = 1;
    int endSignal = 0;        // the signal that ended the window program, if one did
    bool extracted = false;   // it had made its extraction folder (now removed)
    std::string startFailure; // what it printed before giving up, or why it could not start
};

// How long a window program may take to report its window before it counts
// as unable to start.
inline constexpr int kWindowStartTimeoutMs = 30000;

WindowRunResult RunWindowProgram(const WindowProgram& program, const StubTables& tables,
                                 int startTimeoutMs = kWindowStartTimeoutMs);

} // namespace kv
