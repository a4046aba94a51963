#include "open_hook.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

namespace kv {

namespace {
std::string g_hookPath;
// The hooked path with its folder's links resolved, as an open relative to
// a folder descriptor names it.
std::string g_hookResolved;
std::function<int()> g_hookAction;
std::function<void(int)> g_fsyncAction;

int RunHook(const char* path)
{
    if (!g_hookAction || path == nullptr || g_hookPath != path)
        return 0;
    auto action = std::move(g_hookAction);
    g_hookAction = nullptr;
    return action();
}

// path opened relative to the folder open on dirFd, as a full path.
std::string PathAt(int dirFd, const char* path)
{
    if (path == nullptr || dirFd == AT_FDCWD || path[0] == '/')
        return path == nullptr ? std::string() : std::string(path);
    char folder[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
    const ssize_t n = ::readlink(link.c_str(), folder, sizeof folder - 1);
    if (n <= 0)
        return path;
    return std::string(folder, static_cast<std::size_t>(n)) + "/" + path;
}

int RunHookAt(int dirFd, const char* path)
{
    if (!g_hookAction || path == nullptr)
        return 0;
    const std::string full = PathAt(dirFd, path);
    return full == g_hookResolved ? RunHook(g_hookPath.c_str()) : RunHook(full.c_str());
}

mode_t ModeArgument(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}
} // namespace

void HookOpen(std::string path, std::function<int()> action)
{
    std::error_code error;
    const std::filesystem::path hooked(path);
    const auto folder = std::filesystem::canonical(hooked.parent_path(), error);
    g_hookResolved = error ? path : (folder / hooked.filename()).string();
    g_hookPath = std::move(path);
    g_hookAction = std::move(action);
}

void ClearOpenHook()
{
    g_hookPath.clear();
    g_hookResolved.clear();
    g_hookAction = nullptr;
    g_fsyncAction = nullptr;
}

void HookFsync(std::function<void(int fd)> action) { g_fsyncAction = std::move(action); }

extern "C" {
int __real_fsync(int fd);

int __wrap_fsync(int fd)
{
    if (g_fsyncAction) {
        auto action = std::move(g_fsyncAction);
        g_fsyncAction = nullptr;
        action(fd);
    }
    return __real_fsync(fd);
}

int __real_open(const char* path, int flags, ...);
int __real_openat(int dirFd, const char* path, int flags, ...);
int __real_openat64(int dirFd, const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);

int __wrap_open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (const int error = RunHook(path)) {
        errno = error;
        return -1;
    }
    return __real_open(path, flags, mode);
}

int __wrap_open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (const int error = RunHook(path)) {
        errno = error;
        return -1;
    }
    return __real_open64(path, flags, mode);
}

int __wrap_openat(int dirFd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (const int error = RunHookAt(dirFd, path)) {
        errno = error;
        return -1;
    }
    return __real_openat(dirFd, path, flags, mode);
}

int __wrap_openat64(int dirFd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (const int error = RunHookAt(dirFd, path)) {
        errno = error;
        return -1;
    }
    return __real_openat64(dirFd, path, flags, mode);
}
}

} // namespace kv
