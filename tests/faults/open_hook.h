#pragma once
// A seam in open(): the fault tests link with --wrap=open (and openat), so
// every open() of the code under test passes here first. A hook set for one path runs
// once, just before that path is opened: it may change the file system (a
// file vanishes between the folder scan and its read) or fail the open with
// an errno of its choice (a permission withdrawn, which root never meets).

#include <functional>
#include <string>

namespace kv {

// action returns 0 to let the open go on, or the errno to fail it with.
void HookOpen(std::string path, std::function<int()> action);
void ClearOpenHook();

// The same seam in fsync() (--wrap=fsync): action runs once, just before the
// next fsync, with its descriptor; a file is complete but not yet in place.
void HookFsync(std::function<void(int fd)> action);

} // namespace kv
