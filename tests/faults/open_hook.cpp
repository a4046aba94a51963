#include "open_hook.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <utility>

namespace kv {

namespace {
std::string g_hookPath;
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

mode_t ModeArgument(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}
} // namespace

void HookOpen(std::string path, std::function<int()> action)
{
    g_hookPath = std::move(path);
    g_hookAction = std::move(action);
}

void ClearOpenHook()
{
    g_hookPath.clear();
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
}

} // namespace kv
