#pragma once
// Starting another program directly, with one argument and no shell, so the
// argument reaches it as one intact string whatever characters it holds.

#include <chrono>
#include <string>
#include <vector>

namespace kv {

// How long a started program is watched for an early failure: a launcher
// such as sensible-browser with no browser behind it exits non-zero at once.
inline constexpr std::chrono::milliseconds kStartWatch{1000};

// Starts the program at path with argument as its only argument, detached
// (its own session, never a zombie of ours). False when it could not be run,
// or when it ended with a failure (non-zero exit, a signal) within watch;
// true when it exited 0 by then or is still running. Returns as soon as one
// of those is known.
bool StartDetachedProgram(const std::string& path, const std::string& argument,
                          std::chrono::milliseconds watch = kStartWatch);

// How the watch learns of the program's end, waking at the end itself: a
// process descriptor where the kernel has them (Linux 5.3 on; without, it
// falls back to the other way), or a wait for SIGCHLD (older kernels).
enum class EndWait { ProcessDescriptor, ChildSignal };

bool StartDetachedProgram(const std::string& path, const std::string& argument, std::chrono::milliseconds watch,
                          EndWait endWait);

// The same for a whole command: words[0] is the program's path, the rest
// its arguments, each reaching it as one intact string.
bool StartDetachedCommand(const std::vector<std::string>& words, std::chrono::milliseconds watch = kStartWatch,
                          EndWait endWait = EndWait::ProcessDescriptor);

} // namespace kv
