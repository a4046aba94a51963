#pragma once

namespace kv {

// SIGTERM, SIGINT and SIGHUP (logout, a closed terminal) must end the viewer
// through its normal exit, which deletes the extracted files. The handlers
// only write a byte to a pipe; the event loop watches its other end.

// Installs the handlers once; returns the pipe's read end (non-blocking), or
// -1 when the pipe cannot be made.
int InstallTerminationSignals();

// Empties the pipe; true when a signal had arrived since the last call.
bool TakeTerminationRequest(int readEnd);

} // namespace kv
