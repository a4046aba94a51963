#pragma once
// The viewer's cleanup worker: it sleeps, endlessly, and shares nothing.

#include <functional>

namespace kv {

// Body of the worker: sleeps 5000 ms at a time and never returns. The
// parameter is not read.
[[noreturn]] void CleanupThreadProc(void* parameter);

// Starts body on a detached thread, so it never keeps the process from
// ending and is never joined at exit. False when the thread cannot be made.
bool StartDetachedWorker(std::function<void()> body);

} // namespace kv
