#pragma once
// The viewer's threads: the cleanup worker, which sleeps, endlessly, and
// shares nothing; and tasks that start-up waits for.

#include "stub/runtime/stub_platform.h"

#include <functional>
#include <memory>

namespace kv {

// Body of the worker: sleeps 5000 ms at a time and never returns. The
// parameter is not read.
[[noreturn]] void CleanupThreadProc(void* parameter);

// Starts body on a detached thread, so it never keeps the process from
// ending and is never joined at exit. False when the thread cannot be made.
bool StartDetachedWorker(std::function<void()> body);

// Starts body on a thread that Wait, or the task's end, joins; null when
// the thread cannot be made. body must not throw.
std::unique_ptr<IBackgroundTask> StartJoinableTask(std::function<void()> body);

} // namespace kv
